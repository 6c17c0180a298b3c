// The input stabiliser through the pipeline, with the host time setting the
// frame step: how fast the stabilised alpha in S follows the input, its
// warm-up, and when the stab stage runs at all.
#include <cmath>
#include <vector>

#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::GreyOfAlpha;
using kyxtest::PipelineTest;
using kyxtest::Rig;

constexpr int kW = 96;
constexpr int kH = 54;

// Alpha of the newest stabilised input, in 8-bit steps.
float StabAlpha(const Rig& rig) {
  const kyxhost::FloatImage s = kyxtest::ReadTexture(rig.Stages().stab.Stabilised().Newest());
  return s.Pixel(s.width / 2, s.height / 2)[3] * 255.0f;
}

struct RateCase {
  double fps;
  float rate;  // 1 - (0.9 × 0.8)^(60 / fps)
};

TEST_F(PipelineTest, StabFollowsASmallAlphaChangeAtTheRateOfTheFrameStep) {
  for (const RateCase& c : {RateCase{60.0, 0.28f}, RateCase{30.0, 0.4816f}}) {
    SCOPED_TRACE(c.fps);
    Rig rig(kW, kH, GreyOfAlpha(kW, kH, 77));
    ASSERT_TRUE(rig.Frames(6, 1.0 / c.fps));
    ASSERT_NEAR(StabAlpha(rig), 77.0f, 0.01f);
    // 25 steps of 255: below 0.1, so only the base rate applies.
    rig.Show(GreyOfAlpha(kW, kH, 102));
    ASSERT_EQ(rig.Frame(1.0 / c.fps), ffgl::kSuccess);
    EXPECT_NEAR(StabAlpha(rig), 77.0f + 25.0f * c.rate, 0.6f);
    // And the same rate back down.
    const float reached = StabAlpha(rig);
    rig.Show(GreyOfAlpha(kW, kH, 77));
    ASSERT_EQ(rig.Frame(1.0 / c.fps), ffgl::kSuccess);
    EXPECT_NEAR(StabAlpha(rig), reached - (reached - 77.0f) * c.rate, 0.6f);
  }
}

TEST_F(PipelineTest, StabRateUsesThePreviousFramesStep) {
  // Frames at 60 per second, then one frame that arrives 1/30 s later: that
  // frame's stabiliser still runs with the step of the frame before it.
  Rig rig(kW, kH, GreyOfAlpha(kW, kH, 77));
  ASSERT_TRUE(rig.Frames(6));
  rig.Show(GreyOfAlpha(kW, kH, 102));
  ASSERT_EQ(rig.Frame(1.0 / 30.0), ffgl::kSuccess);
  EXPECT_NEAR(StabAlpha(rig), 77.0f + 25.0f * 0.28f, 0.6f);
  const float reached = StabAlpha(rig);
  ASSERT_EQ(rig.Frame(1.0 / 60.0), ffgl::kSuccess);
  EXPECT_NEAR(StabAlpha(rig), reached + (102.0f - reached) * 0.4816f, 0.6f);
}

TEST_F(PipelineTest, StabPassesALargeAlphaChangeInOneFrame) {
  Rig rig(kW, kH, GreyOfAlpha(kW, kH, 51));
  ASSERT_TRUE(rig.Frames(6));
  rig.Show(GreyOfAlpha(kW, kH, 178));  // a change of 0.498
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_NEAR(StabAlpha(rig), 178.0f, 0.01f);
  rig.Show(GreyOfAlpha(kW, kH, 51));
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_NEAR(StabAlpha(rig), 51.0f, 0.01f);
}

TEST_F(PipelineTest, StabCopiesTheFirstTwoFramesThenBlends) {
  Rig rig(kW, kH, GreyOfAlpha(kW, kH, 77));
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_NEAR(StabAlpha(rig), 77.0f, 0.01f);
  rig.Show(GreyOfAlpha(kW, kH, 102));
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_NEAR(StabAlpha(rig), 102.0f, 0.01f) << "second frame still copies";
  EXPECT_EQ(rig.Stages().stab.Warm(), 0);
  rig.Show(GreyOfAlpha(kW, kH, 77));
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_NEAR(StabAlpha(rig), 102.0f - 25.0f * 0.28f, 0.6f) << "third frame blends";
}

TEST_F(PipelineTest, StabRestartsItsWarmUpAfterAFrameWithoutIt) {
  Rig rig(kW, kH, GreyOfAlpha(kW, kH, 77));
  ASSERT_TRUE(rig.Frames(4));
  rig.Set("Scope", 0.0f);
  ASSERT_TRUE(rig.Frames(1));
  rig.Set("Scope", 1.0f);
  rig.Show(GreyOfAlpha(kW, kH, 102));
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_NEAR(StabAlpha(rig), 102.0f, 0.01f) << "history of an earlier run must not blend in";
  EXPECT_EQ(rig.Stages().stab.Warm(), 1);
}

TEST_F(PipelineTest, NewInputSizeRemakesTheStabAndRevealPairsAndRestartsTheirWarmUp) {
  Rig rig(kW, kH, GreyOfAlpha(kW, kH, 77));
  rig.Set("Motion_Mode", 1.0f);
  ASSERT_TRUE(rig.Frames(4));
  ASSERT_EQ(rig.Stages().stab.RevealWarm(), 0);
  rig.input = kyxhost::InputTexture(GreyOfAlpha(64, 36, 102));
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  const kyx::FrameStages& fx = rig.Stages();
  EXPECT_EQ(fx.stab.Stabilised().Newest().GetWidth(), 64);
  EXPECT_EQ(fx.stab.Stabilised().Newest().GetHeight(), 36);
  EXPECT_EQ(fx.stab.RevealHistory().Newest().GetWidth(), 64);
  EXPECT_EQ(fx.stab.RevealHistory().Newest().GetHeight(), 36);
  EXPECT_EQ(fx.stab.Warm(), 1);
  EXPECT_EQ(fx.stab.RevealWarm(), 1);
  EXPECT_NEAR(StabAlpha(rig), 102.0f, 0.01f) << "copied, not blended with the old size's history";
  EXPECT_EQ(kyxtest::MaxAbs(kyxtest::ReadTexture(fx.stab.RevealHistory().Newest()), 1), 0.0f) << "no motion reported";
}

TEST_F(PipelineTest, StabilisedInputKeepsTheHostsLayoutSoMaxUVStillHolds) {
  // An 80 × 45 grey ramp in a 96 × 54 texture whose unused texels are
  // magenta.
  kyxhost::Image ramp(80, 45);
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 80; ++x) {
      std::uint8_t* p = ramp.Pixel(x, y);
      p[0] = p[1] = p[2] = std::uint8_t(std::lround(40 + 160.0 * x / 79.0));
      p[3] = 255;
    }
  Rig rig(kW, kH, GreyOfAlpha(kW, kH, 255));
  rig.input = kyxhost::InputTexture(ramp, kW, kH);
  ASSERT_TRUE(rig.Frames(3));
  const kyx::FrameStages& fx = rig.Stages();
  ASSERT_TRUE(fx.stab.Ran());
  EXPECT_EQ(fx.stab.Stabilised().Newest().GetWidth(), kW) << "the allocated size";
  EXPECT_EQ(fx.stab.Stabilised().Newest().GetHeight(), kH);
  // The field spans the picture, not the texture: its luma is the ramp's at
  // the same picture position (away from the last half texel, where linear
  // filtering meets the texels beyond the picture).
  const kyxhost::FloatImage field = kyxtest::ReadTexture(fx.mask.Field().Newest());
  for (int x = 3; x <= 474; x += 9) {
    const double px = (x + 0.5) / 480.0 * 80.0 - 0.5;
    const int left = int(std::floor(px));
    const double expected = ((1.0 - (px - left)) * ramp.Pixel(left, 0)[0] + (px - left) * ramp.Pixel(left + 1, 0)[0]) / 255.0;
    for (int y : {2, 135, 260}) EXPECT_NEAR(field.Pixel(x, y)[3], expected, 2.5e-3) << x << "," << y;
  }
}

struct StageCase {
  const char* name;
  float scope, edgeSmooth, motionMode, motion;
  bool stabRuns, revealRuns;
};

TEST_F(PipelineTest, StabStageRunsForAPersonWithSmoothingOrForTheMotionReveal) {
  const std::vector<StageCase> cases = {
      {"person, smoothing", 1.0f, 0.8f, 0.0f, 1.0f, true, false},
      {"full frame, no reveal", 0.0f, 0.8f, 0.0f, 1.0f, false, false},
      {"person, no smoothing", 1.0f, 0.0f, 0.0f, 1.0f, false, false},
      {"person, smoothing 0.001", 1.0f, 0.001f, 0.0f, 1.0f, false, false},
      {"no smoothing, reveal", 1.0f, 0.0f, 1.0f, 1.0f, true, true},
      {"full frame, reveal", 0.0f, 0.8f, 1.0f, 1.0f, true, true},
      {"reveal with Motion 0", 1.0f, 0.8f, 1.0f, 0.0f, true, false},
      {"full frame, reveal with Motion 0", 0.0f, 0.8f, 1.0f, 0.0f, false, false},
      // Each switch just either side of where it turns.
      {"person, smoothing just above 0.001", 1.0f, 0.0011f, 0.0f, 1.0f, true, false},
      {"Scope 0.49 is full frame", 0.49f, 0.8f, 0.0f, 1.0f, false, false},
      {"Scope 0.5 is a person", 0.5f, 0.8f, 0.0f, 1.0f, true, false},
      {"full frame, Motion_Mode 0.49", 0.0f, 0.8f, 0.49f, 1.0f, false, false},
      {"full frame, Motion_Mode 0.51", 0.0f, 0.8f, 0.51f, 1.0f, true, true},
      {"full frame, Motion 0.001", 0.0f, 0.8f, 1.0f, 0.001f, false, false},
      {"full frame, Motion just above 0.001", 0.0f, 0.8f, 1.0f, 0.0011f, true, true},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(kW, kH, GreyOfAlpha(kW, kH, 77));
    rig.Set("Scope", c.scope);
    rig.Set("Edge_Smooth", c.edgeSmooth);
    rig.Set("Motion_Mode", c.motionMode);
    rig.Set("Motion", c.motion);
    ASSERT_TRUE(rig.Frames(3));
    const kyx::FrameStages& fx = rig.Stages();
    EXPECT_EQ(fx.stab.Ran(), c.stabRuns);
    EXPECT_EQ(fx.stab.RevealRan(), c.revealRuns);
    EXPECT_EQ(fx.stab.Stabilised().target[0].Exists(), c.stabRuns) << "stab targets are made only when needed";
    EXPECT_EQ(fx.stab.RevealHistory().target[0].Exists(), c.revealRuns);
    if (c.stabRuns) EXPECT_EQ(fx.stab.Warm(), 0);
  }
}

TEST_F(PipelineTest, SwitchingTheStabStageOffLeavesItsPairAlone) {
  Rig rig(kW, kH, GreyOfAlpha(kW, kH, 77));
  ASSERT_TRUE(rig.Frames(3));
  const int index = rig.Stages().stab.Stabilised().index;
  rig.Set("Scope", 0.0f);
  rig.Show(GreyOfAlpha(kW, kH, 200));
  ASSERT_TRUE(rig.Frames(12));  // long enough for the field stabiliser to settle
  EXPECT_FALSE(rig.Stages().stab.Ran());
  EXPECT_FALSE(rig.Stages().stab.RevealRan());
  EXPECT_EQ(rig.Stages().stab.Stabilised().index, index);
  EXPECT_NEAR(StabAlpha(rig), 77.0f, 0.01f) << "the stab pass drew while off";
  // The mask pass reads the host input then: its luma is the new picture's.
  const kyxhost::FloatImage field = kyxtest::ReadTexture(rig.Stages().mask.Field().Newest());
  EXPECT_NEAR(field.Pixel(240, 135)[3], 100.0 / 255.0, 2e-3);
}

TEST_F(PipelineTest, RevealWithoutSmoothingStabilisesWithoutLag) {
  Rig rig(kW, kH, GreyOfAlpha(kW, kH, 77));
  rig.Set("Edge_Smooth", 0.0f);
  rig.Set("Motion_Mode", 1.0f);
  ASSERT_TRUE(rig.Frames(4));
  rig.Show(GreyOfAlpha(kW, kH, 102));
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_TRUE(rig.Stages().stab.Ran());
  EXPECT_NEAR(StabAlpha(rig), 102.0f, 0.01f);
  // The field stabiliser copies the current field too.
  const kyxhost::FloatImage field = kyxtest::ReadTexture(rig.Stages().mask.Field().Newest());
  EXPECT_NEAR(field.Pixel(240, 135)[0], 102.0 / 255.0, 2e-3);
}

}  // namespace
