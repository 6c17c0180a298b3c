/*
 * Pins the byte offsets and sizes of the FFGL records that a host and a plugin exchange, so any
 * change to field order, padding or pointer width in these structs fails here instead of silently
 * misreading data across the interface. Offsets that follow pointer fields are written in terms of
 * sizeof(void*), so the same checks hold on 32-bit and 64-bit builds.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "ffgl/FFGL.h"

namespace {

using namespace ffgl;

// The binary layouts hosts read and write.
TEST(RecordLayout, MatchesTheInterface) {
  EXPECT_EQ(offsetof(PluginInfoStruct, PluginUniqueID), 8u);
  EXPECT_EQ(offsetof(PluginInfoStruct, PluginName), 12u);
  EXPECT_EQ(offsetof(PluginInfoStruct, PluginType), 28u);
  EXPECT_EQ(sizeof(PluginInfoStruct), 32u);
  EXPECT_EQ(offsetof(PluginExtendedInfoStruct, Description), 8u);
  EXPECT_EQ(offsetof(PluginExtendedInfoStruct, About), 8u + sizeof(void*));
  EXPECT_EQ(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock), 8u + 3 * sizeof(void*));
  EXPECT_EQ(sizeof(FFGLTextureStruct), 20u);
  EXPECT_EQ(offsetof(ProcessOpenGLStruct, inputTextures), sizeof(void*));
  EXPECT_EQ(offsetof(ProcessOpenGLStruct, HostFBO), 2 * sizeof(void*));
  EXPECT_EQ(sizeof(FFMixed), sizeof(void*));
  EXPECT_EQ(offsetof(SetParameterStruct, NewParameterValue), sizeof(void*));
  EXPECT_EQ(offsetof(GetRangeStruct, range), 4u);
  EXPECT_EQ(offsetof(GetParameterGroupStruct, stringBuffer), sizeof(void*));
}

}  // namespace
