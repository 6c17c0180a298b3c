// The analysis stages, each run alone on a frame context and inputs of the
// test's making: what each makes of a tiny picture.
#include <cmath>

#include "fields/InertiaStage.h"
#include "fields/MaskStage.h"
#include "fields/MotionStage.h"
#include "fields/PhysicsStage.h"
#include "fields/StabStage.h"
#include "stages/StageRig.h"

namespace stagetest {
namespace {

// Every picture and field here is 32×18, and kField asks for analysis at the picture's own size,
// so read-backs use kW and kH throughout.
constexpr int kW = 32, kH = 18;
constexpr kyx::Size2 kField{kW, kH};

// Opaque grey left of column `edge`, transparent to its right (premultiplied).
Picture HalfOpaque(int edge, float grey = 0.6f) {
  // Rgba{} makes the rest transparent black. With alpha 1 the premultiplied grey equals its
  // colour. For edge 16, columns 0 to 15 are opaque.
  Picture p = Picture::Filled(kW, kH, Rgba{});
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < edge; ++x) p.at(x, y) = {grey, grey, grey, 1.0f};
  return p;
}

using FieldStages = StageTest;

TEST_F(FieldStages, MaskStageAloneFindsTheOpaquePartOfItsInput) {
  kyx::MaskStage mask;
  ASSERT_TRUE(mask.Init());
  ASSERT_TRUE(mask.Ensure(kField));
  const Texture input(HalfOpaque(kW / 2), GL_RGBA8);
  GLuint field = 0;
  // The field checked is the one returned by the last of three runs over the same input.
  for (int frame = 0; frame < 3; ++frame) {
    const kyx::FrameContext f = Frame(kW, kH, input.id(), kField);
    field = mask.Run(f, input.id());
  }
  const Picture out = ReadTexture(field, kW, kH);
  for (int y = 0; y < kH; ++y) {
    // The input is opaque in columns 0 to 15. Column 2 lies inside that span and column 29 outside
    // it. Channel 0 must be near 1 and near 0 there, and channel 1 must still be higher inside.
    EXPECT_GT(out.at(2, y)[0], 0.99f) << "inside, row " << y;
    EXPECT_LT(out.at(kW - 3, y)[0], 0.01f) << "outside, row " << y;
    EXPECT_GT(out.at(2, y)[1], out.at(kW - 3, y)[1]) << "the blurred mask follows";
  }

  // Ensure at the same size keeps the field; at another size the next run draws that size.
  ASSERT_TRUE(mask.Ensure(kField));
  // Equal pixels show the same-size Ensure left the texture and its contents in place.
  EXPECT_EQ(ReadTexture(field, kW, kH).pixels, out.pixels);
  constexpr kyx::Size2 kHalf{kW / 2, kH / 2};
  ASSERT_TRUE(mask.Ensure(kHalf));
  // The width is read from the texture object itself, because a run at kHalf must return a texture
  // 16 texels wide.
  const GLuint smaller = mask.Run(Frame(kW, kH, input.id(), kHalf), input.id());
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, smaller);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(width, kHalf.width);
  mask.Release();
}

TEST_F(FieldStages, MaskStageWithMotionSeesOnlyWhatChanged) {
  kyx::MaskStage mask;
  kyx::MotionStage motion;
  ASSERT_TRUE(mask.Init(true));
  ASSERT_TRUE(mask.Ensure(kField));
  ASSERT_TRUE(motion.Ensure(kField));
  ASSERT_TRUE(mask.AttachMotion(motion));
  // The opaque edge moves from column 8 to column 24 between the two inputs.
  const Texture before(HalfOpaque(kW / 4), GL_RGBA8);
  const Texture after(HalfOpaque(3 * kW / 4), GL_RGBA8);
  auto run = [&](const Texture& input) {
    mask.Run(Frame(kW, kH, input.id(), kField), input.id(), &motion);
    return motion.Field().Newest().GetTextureId();
  };
  GLuint field = 0;
  // Four runs of the unchanged input come before the one checked as still.
  for (int frame = 0; frame < 4; ++frame) field = run(before);
  const Picture still = ReadTexture(field, kW, kH);
  field = run(after);
  const Picture moved = ReadTexture(field, kW, kH);
  for (int y = 0; y < kH; ++y) {
    // Column 16 lies between the two edges, so it turns opaque only in `after`. Column 30 is
    // transparent and column 1 opaque in both inputs, so neither may show motion.
    EXPECT_EQ(still.at(kW / 2, y)[0], 0.0f) << "nothing moved yet";
    EXPECT_GT(moved.at(kW / 2, y)[0], 0.5f) << "the region the grey spread into";
    EXPECT_EQ(moved.at(kW - 2, y)[0], 0.0f) << "the untouched right edge";
    EXPECT_EQ(moved.at(1, y)[0], 0.0f) << "the untouched left edge";
  }
  mask.Release();
  motion.Release();
}

TEST_F(FieldStages, PhysicsStageAloneGivesAStillBodyNoVelocityOrDisplacement) {
  kyx::PhysicsStage physics;
  ASSERT_TRUE(physics.Init());
  ASSERT_TRUE(physics.Ensure(kField));
  // A mask field: the body on the left, with its blurs and luminance.
  Picture field = Picture::Filled(kW, kH, Rgba{});
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float m = x < kW / 2 ? 1.0f : 0.0f;
      // The left half, columns 0 to 15, holds 1 in the first three channels and 0.5 in the fourth.
      // The right half is all zero.
      field.at(x, y) = {m, m, m, 0.5f * m};
    }
  const Texture mask(field, GL_RGBA16F);
  GLuint out = 0;
  // Five identical frames. Every channel of every texel must then be exactly zero.
  for (int frame = 0; frame < 5; ++frame) out = physics.Run(Frame(kW, kH, 0, kField), mask.id());
  const Picture p = ReadTexture(out, kW, kH);
  for (const Rgba& texel : p.pixels)
    for (float v : texel) EXPECT_EQ(v, 0.0f);
  physics.Release();
}

// A soft body edge moving right one texel a frame: after the warm-up the
// velocity at the edge points right and the spring lags against it.
TEST_F(FieldStages, PhysicsStageAloneFollowsAMovingEdge) {
  kyx::PhysicsStage physics;
  ASSERT_TRUE(physics.Init());
  ASSERT_TRUE(physics.Ensure(kField));
  GLuint out = 0;
  int edge = 0;
  for (int frame = 0; frame < 6; ++frame) {
    // The edge is at columns 8 to 13 over the six frames. It ends at 13, where the result is
    // sampled.
    edge = 8 + frame;
    Picture field = Picture::Filled(kW, kH, Rgba{});
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // A logistic falloff. At x == edge, m is 0.5, and m is about 0.31 one column right.
        // Channel 0 is the hard mask from m > 0.5, so it is 1 only left of the edge.
        const float m = 1.0f / (1.0f + std::exp((x - edge) * 0.8f));
        field.at(x, y) = {m > 0.5f ? 1.0f : 0.0f, m, m, 0.5f * m};
      }
    const Texture mask(field, GL_RGBA16F);
    out = physics.Run(Frame(kW, kH, 0, kField), mask.id());
  }
  const Picture p = ReadTexture(out, kW, kH);
  const Rgba& atEdge = p.at(edge, kH / 2);
  EXPECT_GT(atEdge[0], 0.1f) << "velocity along the move";
  // Channels 0 and 1 are read as velocity along and across the move, and channel 2 as
  // displacement.
  EXPECT_LT(std::fabs(atEdge[1]), 0.5f * atEdge[0]) << "little across it";
  EXPECT_LT(atEdge[2], 0.0f) << "the displacement lags behind the body";
  physics.Release();
}

TEST_F(FieldStages, InertiaStageAloneKeepsAUniformDisplacement) {
  kyx::InertiaStage inertia;
  ASSERT_TRUE(inertia.Init());
  ASSERT_TRUE(inertia.Ensure(kField));
  // A uniform input whose third and fourth channels, 0.03 and -0.02, are expected back in the
  // first two channels of the output.
  const Texture physics(Picture::Filled(kW, kH, Rgba{0.5f, -0.5f, 0.03f, -0.02f}), GL_RGBA32F);
  const Picture out = ReadTexture(inertia.Run(Frame(kW, kH, 0, kField), physics.id()), kW, kH);
  // The field is half float: one step at 0.02 .. 0.03 is 2^-16.
  for (const Rgba& texel : out.pixels) {
    // The tolerance of 1.6e-5 is just above one half-float step, 2^-16 ≈ 1.53e-5.
    EXPECT_NEAR(texel[0], 0.03f, 1.6e-5f);
    EXPECT_NEAR(texel[1], -0.02f, 1.6e-5f);
    EXPECT_EQ(texel[3], 1.0f);
  }
  inertia.Release();
}

TEST_F(FieldStages, StabStageAloneHandsOnItsFirstFrameAsItCame) {
  kyx::StabStage stab;
  ASSERT_TRUE(stab.Init());
  Picture picture = HalfOpaque(kW / 2, 0.4f);
  // One half-transparent texel in the last column checks that an odd value survives the copy too.
  picture.at(kW - 1, 0) = {0.2f, 0.1f, 0.0f, 0.5f};
  const Texture input(picture, GL_RGBA8);
  const kyx::FrameContext f = Frame(kW, kH, input.id(), kField);
  ASSERT_TRUE(kyx::StabStage::Active(f.params)) << "the default Edge_Smooth stabilises";
  // Before Ensure the stage has no targets, so Run returns the input's own id.
  EXPECT_EQ(stab.Run(f).frameInput, input.id()) << "without its targets the stage hands the input on";
  ASSERT_TRUE(stab.Ensure(kyx::StabStage::SizeFor(f)));
  const kyx::StabOutputs out = stab.Run(f);
  ASSERT_NE(out.frameInput, input.id()) << "the stabilised copy";
  const Picture got = ReadTexture(out.frameInput, kW, kH);
  const Picture want = ReadTexture(input.id(), kW, kH);
  for (std::size_t i = 0; i < got.pixels.size(); ++i)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.pixels[i][c], want.pixels[i][c], 1.0f / 255.0f) << i;
  EXPECT_EQ(out.reveal, 0u) << "no reveal history without Motion";

  // Ensure at the same size keeps the pair and its warm-up; at another size it
  // makes the pair anew and the warm-up starts again.
  stab.Run(f);
  // Warm is read after the second run. It must be below 2, while a pair made anew starts it at 2.
  const int warm = stab.Warm();
  ASSERT_LT(warm, 2);
  const GLuint newest = stab.Stabilised().Newest().GetTextureId();
  // {kW, kH} is taken as the size the pair already has, so the newest texture and the warm count
  // must be kept.
  ASSERT_TRUE(stab.Ensure({kW, kH}));
  EXPECT_EQ(stab.Stabilised().Newest().GetTextureId(), newest);
  EXPECT_EQ(stab.Warm(), warm);
  ASSERT_TRUE(stab.Ensure({kW / 2, kH / 2}));
  EXPECT_EQ(stab.Stabilised().Newest().GetWidth(), kW / 2);
  EXPECT_EQ(stab.Warm(), 2);
  stab.Release();
}

}  // namespace
}  // namespace stagetest
