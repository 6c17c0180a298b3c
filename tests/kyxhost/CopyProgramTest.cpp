// The copy that `kyxhost bench` measures as the floor: it must be a real copy
// and leave the context as a host expects.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "tests/kyxhost/KyxhostTestSupport.h"
#include "tools/kyxhost/commands/CopyProgram.h"
#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"

namespace {

class KyxhostCopyProgram : public kyxhost_test::GlTest {};

TEST_F(KyxhostCopyProgram, CopiesThePictureInsideMaxUV) {
  kyxhost::Image picture(12, 6);
  for (std::size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = static_cast<std::uint8_t>(i * 13);
  kyxhost::InputTexture input(picture, 16, 8);  // magenta beyond the picture
  kyxhost::HostFramebuffer framebuffer(12, 6);
  kyxhost::CopyProgram copy;
  std::string error;
  ASSERT_TRUE(copy.Build(&error)) << error;
  framebuffer.Bind();
  kyxhost::HostGlState host = kyxhost::CaptureHostState();
  copy.Draw(input);
  EXPECT_EQ(framebuffer.ReadImage().rgba, picture.rgba);
  auto deviations = kyxhost::CheckContextState(host);
  EXPECT_TRUE(deviations.empty()) << kyxhost::JoinDeviations(deviations);
}

}  // namespace
