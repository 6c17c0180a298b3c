// The motion field's fading history and the motion reveal the main program
// applies, through the pipeline.
#include <cmath>
#include <vector>

#include "pipeline/PipelineRig.h"
#include "tools/kyxhost/lib/Performer.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;

// Each case pairs a frame rate with the frame count that reaches the same total decay: at 30 fps
// each frame spans two sixtieths, so 28 frames match 56 at 60 fps.
struct DecayCase {
  double fps;
  int framesToFade;  // frames whose combined decay is 0.92^56
};

TEST_F(PipelineTest, MotionHistoryOfAStillPictureFadesAtTheDecayPerSixtiethOfASecond) {
  constexpr int kW = 120, kH = 30;  // field 480 × 120
  for (const DecayCase& c : {DecayCase{60.0, 56}, DecayCase{30.0, 28}}) {
    SCOPED_TRACE(c.fps);
    const double step = 1.0 / c.fps;
    Rig rig(kW, kH, kyxtest::Uniform(kW, kH, 0, 0, 0, 255));
    // Two frames on black first, so the white frame that follows is measured against a warmed-up
    // history.
    ASSERT_TRUE(rig.Frames(2, step));  // the warm-up
    rig.Show(kyxtest::Uniform(kW, kH, 255, 255, 255, 255));
    ASSERT_EQ(rig.Frame(step), ffgl::kSuccess);
    auto history = [&] { return kyxtest::ReadTexture(rig.Stages().motion.Field().Newest()).Pixel(240, 60)[0]; };
    ASSERT_NEAR(history(), 1.0f, 1e-3f) << "black to white is full motion";
    // The decay is per sixtieth of a second, so a frame of length step applies 0.92^(60 × step):
    // 0.92 at 60 fps, 0.92² ≈ 0.846 at 30 fps.
    const double perFrame = std::pow(0.92, 60.0 * step);
    for (int n = 1; n <= c.framesToFade; ++n) {
      ASSERT_EQ(rig.Frame(step), ffgl::kSuccess);
      // The tolerance is 3 % of the expected value, so it tightens as the history fades.
      EXPECT_NEAR(history(), std::pow(perFrame, n), 0.03 * std::pow(perFrame, n)) << n;
    }
    // After 56 sixtieths the history is 0.92^56 ≈ 0.0094, just under this bound.
    EXPECT_LT(history(), 0.01f);
    const kyxhost::FloatImage field = kyxtest::ReadTexture(rig.Stages().motion.Field().Newest());
    EXPECT_LT(kyxtest::MaxAbs(field, 0), 0.01f) << "the whole area";
    EXPECT_EQ(kyxtest::MaxAbs(field, 1), 0.0f) << "no raw motion in a still picture";
  }
}

// Largest per-byte difference over every RGBA byte of a, alpha included, with b read at the same
// indices.
int MaxDifference(const kyxhost::Image& a, const kyxhost::Image& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  return worst;
}

// Used by Dancer and the tests below; the decay test declares its own kW and kH inside its body.
constexpr int kW = 96;
constexpr int kH = 54;

// The performer picture at the given time in seconds, rendered at kW × kH.
kyxhost::Image Dancer(double seconds) {
  kyxhost::Image image;
  kyxhost::RenderPerformer(image, kW, kH, seconds);
  return image;
}

TEST_F(PipelineTest, RevealShowsThePlainInputOnceAStillPerformersTrailHasFaded) {
  Rig rig(kW, kH, Dancer(0.0));
  rig.Set("Motion_Mode", 1.0f);
  rig.Set("Motion", 1.0f);
  rig.Set("Speed", 0.0f);
  int shownWhileMoving = 0;
  float trail = 0.0f;
  // Frames 1 to 3 are skipped as warm-up; from frame 4 on, the test keeps the largest
  // output-to-input difference and the peak of the reveal history's red channel.
  for (int f = 1; f <= 8; ++f) {
    rig.Show(Dancer(0.05 * f));
    ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
    if (f > 3) {
      shownWhileMoving = std::max(shownWhileMoving, MaxDifference(rig.target.ReadImage(), Dancer(0.05 * f)));
      trail = std::max(trail, kyxtest::MaxAbs(kyxtest::ReadTexture(rig.Stages().stab.RevealHistory().Newest()), 0));
    }
  }
  EXPECT_GT(trail, 0.9f) << "the dance left no trail";
  EXPECT_GT(shownWhileMoving, 40) << "the effect did not show where the performer moved";

  const kyxhost::Image still = Dancer(0.4);
  // The last picture shown is Dancer(0.05 × 8) = Dancer(0.4), so one second at 30 fps with an
  // unchanged input lets the trail fade.
  ASSERT_TRUE(rig.Frames(30, 1.0 / 30.0));
  EXPECT_LE(MaxDifference(rig.target.ReadImage(), still), 2);
}

// A reveal program that failed to compile stays off until Clean: no reveal
// pass and no reveal targets, the stab pass and the frame go on.
TEST_F(PipelineTest, AFailedRevealProgramKeepsTheRevealOffUntilClean) {
  Rig rig(kW, kH, Dancer(0.0));
  rig.Set("Motion_Mode", 1.0f);
  kyx::StabStage& stab = rig.instance.Effect().Stages().stab;
  // A program file that does not exist makes the reveal fail on the next frame.
  stab.Configure({"no_such_reveal_program.glsl"});
  ASSERT_TRUE(rig.Frames(1));
  ASSERT_TRUE(stab.RevealFailed());
  // The program could compile now; a failed one must not be tried again.
  stab.Configure(kyx::RevealSetup{});
  ASSERT_TRUE(rig.Frames(2));
  EXPECT_FALSE(stab.RevealReady()) << "compiled again after a failure";
  EXPECT_FALSE(stab.RevealHistory().target[0].Exists());
  EXPECT_TRUE(stab.Ran()) << "the reveal still wants the stab pass";

  kyx::FXBase& effect = rig.instance.Effect();
  // DeInitGL clears the failure, so after InitGL one frame compiles the reveal and makes both
  // history targets.
  effect.DeInitGL();
  EXPECT_FALSE(stab.RevealFailed());
  ASSERT_EQ(effect.InitGL(&rig.viewport), ffgl::kSuccess);
  ASSERT_TRUE(rig.Frames(1));
  EXPECT_TRUE(stab.RevealReady());
  EXPECT_TRUE(stab.RevealHistory().BothExist());
}

TEST_F(PipelineTest, RevealWithMotionHalfBlendsStillPartsEvenly) {
  kyxhost::Image still;
  kyxhost::RenderPerformerStill(still, kW, kH);
  Rig rig(kW, kH, still);
  rig.Set("Speed", 0.0f);
  rig.Set("Motion_Mode", 1.0f);
  rig.Set("Motion", 0.5f);
  // Four frames build the half blend; switching Motion_Mode to 0 then gives the plain effect
  // output for the same still picture.
  ASSERT_TRUE(rig.Frames(4));
  const kyxhost::Image blended = rig.target.ReadImage();
  rig.Set("Motion_Mode", 0.0f);
  ASSERT_TRUE(rig.Frames(1));
  const kyxhost::Image effect = rig.target.ReadImage();
  ASSERT_GT(MaxDifference(effect, still), 100) << "the effect must differ from its input for this to show anything";
  int worst = 0;
  for (std::size_t i = 0; i < still.rgba.size(); ++i) {
    // The expected byte is the mean of input and effect, e.g. input 100 and effect 220 give 160;
    // rounding may leave up to 2.
    const double even = 0.5 * (double(still.rgba[i]) + double(effect.rgba[i]));
    worst = std::max(worst, int(std::lround(std::fabs(blended.rgba[i] - even))));
  }
  EXPECT_LE(worst, 2);
}

}  // namespace
