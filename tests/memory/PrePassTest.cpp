// The pre-pass through plugMain: its target, what fxPre sees and that the
// main program reads it. The fixture's fxPre writes (7.5, resolution, -2).
#include "memory/MemoryRig.h"

namespace {

using kyxtest::MemoryEffectSettings;
using kyxtest::MemoryGlTest;
using kyxtest::MemoryRig;
using kyxtest::Rgba;

using PrePassTest = MemoryGlTest;

// With default settings and a 64×36 output, the pre-pass target matches the output size, uses half
// floats and holds fxPre's output unchanged, negative alpha included. The main program's view,
// read on later frames, shows the same texel, and its texel-size channels are 1/64 and 1/36.
TEST_F(PrePassTest, SmallOutputsGetAHalfFloatPrePassAtTheRenderSize) {
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  ASSERT_EQ(rig.Frame(1.0), ffgl::kSuccess);

  const kyx::PreMemory& pre = rig.Memory().Pre();
  EXPECT_EQ(pre.size, (kyx::Size2{64, 36}));
  EXPECT_EQ(pre.target.GetWidth(), 64);
  EXPECT_EQ(pre.target.GetInternalFormat(), GLenum(GL_RGBA16F));
  const kyxhost::FloatImage image = kyxtest::ReadTexture(pre.target);
  EXPECT_TRUE(kyxtest::AllTexelsEqual(image)) << "one full-target quad";
  EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(image), (Rgba{7.5f, 64.0f, 36.0f, -2.0f}), 0.0f))
      << "negative output kept; resolution is the render size";

  EXPECT_TRUE(kyxtest::RgbaNear(rig.Shown(kyxtest::kShowPre, 1.1), (Rgba{7.5f, 64.0f, 36.0f, -2.0f}), 0.0f));
  const Rgba texels = rig.Shown(kyxtest::kShowTexels, 1.2);
  EXPECT_FLOAT_EQ(texels[2], 1.0f / 64.0f);
  EXPECT_FLOAT_EQ(texels[3], 1.0f / 36.0f);
}

// Halving the render scale halves the pre-pass to 32×18, and the resolution handed to fxPre
// follows it. pre is a reference into the rig, so after the switch back it shows the remade 64×36
// target.
TEST_F(PrePassTest, FollowsTheRenderScaleNotTheViewport) {
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  rig.Set("Render_Scale", 3.0f);  // "50%"
  ASSERT_EQ(rig.Frame(1.0), ffgl::kSuccess);
  const kyx::PreMemory& pre = rig.Memory().Pre();
  EXPECT_EQ(pre.size, (kyx::Size2{32, 18}));
  EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(pre.target), (Rgba{7.5f, 32.0f, 18.0f, -2.0f}), 0.0f));

  rig.Set("Render_Scale", 1.0f);  // "Full": remade at the new size
  ASSERT_EQ(rig.Frame(1.1), ffgl::kSuccess);
  EXPECT_EQ(pre.size, (kyx::Size2{64, 36}));
  EXPECT_EQ(pre.target.GetWidth(), 64);
  EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(pre.target), (Rgba{7.5f, 64.0f, 36.0f, -2.0f}), 0.0f));
}

// The settings are changed before the rig is built. A fixed size gives an RGBA32F target of
// exactly 10×6, yet fxPre still receives the 64×36 render size as its resolution. Only the main
// program's texel size follows the 10×6 target.
TEST_F(PrePassTest, FixedSizeTargetsAreFullFloatAtExactlyThatSize) {
  MemoryEffectSettings().preFixedWidth = 10;
  MemoryEffectSettings().preFixedHeight = 6;
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  ASSERT_EQ(rig.Frame(1.0), ffgl::kSuccess);

  const kyx::PreMemory& pre = rig.Memory().Pre();
  EXPECT_EQ(pre.size, (kyx::Size2{10, 6}));
  EXPECT_EQ(pre.target.GetWidth(), 10);
  EXPECT_EQ(pre.target.GetHeight(), 6);
  EXPECT_EQ(pre.target.GetInternalFormat(), GLenum(GL_RGBA32F));
  EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(pre.target), (Rgba{7.5f, 64.0f, 36.0f, -2.0f}), 0.0f));

  EXPECT_TRUE(kyxtest::RgbaNear(rig.Shown(kyxtest::kShowPre, 1.1), (Rgba{7.5f, 64.0f, 36.0f, -2.0f}), 0.0f));
  const Rgba texels = rig.Shown(kyxtest::kShowTexels, 1.2);
  EXPECT_FLOAT_EQ(texels[2], 1.0f / 10.0f);
  EXPECT_FLOAT_EQ(texels[3], 1.0f / 6.0f);
  EXPECT_NEAR(kyxtest::CentreOf(rig.Memory().State().T.Newest())[3], 7.5f, 2e-3f) << "the state program reads it too";
}

}  // namespace
