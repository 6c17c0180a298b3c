// Body physics through the pipeline: a block that moves right and stops, the
// spring it drives, and the generic inertia shift the main program applies.
#include <cmath>
#include <vector>

#include "pipeline/InertiaShift.h"
#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;

// A wide viewport keeps the field small (480 × 120): four field texels per
// input pixel.
constexpr int kW = 120;
constexpr int kH = 30;
constexpr int kStill = 4;    // frames before the block moves
constexpr int kMoving = 20;  // frames it moves 0.4 pixels right each
constexpr double kStartX = 30.0;

double BlockX(int frame) { return kStartX + 0.4 * std::clamp(frame - kStill + 1, 0, kMoving); }

// A 30 × 18 opaque block whose colour is a picture-fixed ramp: red = picture
// x, green = picture y. Where the effect shows its input, red and green tell
// which input position it read.
kyxhost::FloatImage RampBlock(double x0) {
  kyxhost::FloatImage image = kyxtest::Block(kW, kH, x0, 6, 30, 18);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float* p = image.Pixel(x, y);
      p[0] = p[3] * (x + 0.5f) / kW;
      p[1] = p[3] * (y + 0.5f) / kH;
      p[2] = p[3] * 0.3f;
    }
  return image;
}

// The effect reduced to showing its input: the whole picture at full
// strength, the orb shrunk into the bottom-left corner and frozen.
void ShowInputOnly(Rig& rig) {
  rig.Set("Outside", 1.0f);
  rig.Set("Orb_X", 0.0f);
  rig.Set("Orb_Y", 0.0f);
  rig.Set("Radius", 0.05f);
  rig.Set("Speed", 0.0f);
}

// Field rectangle around the block: rows of the block, columns a little
// beyond its sides.
struct Region {
  int x0, y0, x1, y1;
};
Region AroundBlock(double x) { return {int((x - 2) * 4), 24, int((x + 32) * 4), 96}; }

TEST_F(PipelineTest, PhysicsFollowsABlockMovingRightAndRingsDownAtRest) {
  Rig rig(kW, kH, RampBlock(kStartX));
  rig.Set("Edge_Smooth", 0.0f);
  rig.Set("Inertia", 2.0f);
  float largest[2] = {0.0f, 0.0f};
  std::vector<double> restingDx;
  double overshoot = 0.0;
  const int kRestFrames = 100;  // at 30 per second
  for (int f = 0; f < kStill + kMoving + kRestFrames; ++f) {
    SCOPED_TRACE(f);
    const bool resting = f >= kStill + kMoving;
    rig.Show(RampBlock(BlockX(f)));
    ASSERT_EQ(rig.Frame(resting ? 1.0 / 30.0 : 1.0 / 60.0), ffgl::kSuccess);
    const kyxhost::FloatImage P = kyxtest::ReadTexture(rig.Stages().physics.Body().Newest());
    for (int axis = 0; axis < 2; ++axis) {
      const float d = kyxtest::MaxAbs(P, 2 + axis);
      EXPECT_LE(d, 0.08f + 1e-4f) << "axis " << axis;
      largest[axis] = std::max(largest[axis], d);
    }
    if (f < 2) {
      EXPECT_EQ(kyxtest::MaxAbs(P, 0) + kyxtest::MaxAbs(P, 1), 0.0f) << "velocity during the warm-up";
      EXPECT_EQ(kyxtest::MaxAbs(P, 2) + kyxtest::MaxAbs(P, 3), 0.0f) << "displacement during the warm-up";
    }
    const Region r = AroundBlock(BlockX(f));
    const double vx = kyxtest::Mean(P, 0, r.x0, r.y0, r.x1, r.y1);
    const double vy = kyxtest::Mean(P, 1, r.x0, r.y0, r.x1, r.y1);
    const double dx = kyxtest::Mean(P, 2, r.x0, r.y0, r.x1, r.y1);
    if (f > kStill && !resting) {
      EXPECT_GT(vx, 0.02) << "body velocity to the right";
      EXPECT_LT(std::fabs(vy), 0.2 * vx);
      if (f < kStill + 10) EXPECT_LT(dx, -0.002) << "the spring lags behind the acceleration";
    }
    if (resting) {
      restingDx.push_back(dx);
      if (restingDx.size() < 15) overshoot = std::max(overshoot, dx);
    }
  }
  // The clamp is what holds the displacement back under this drive.
  EXPECT_GT(largest[0], 0.079f);
  EXPECT_GT(overshoot, 0.005) << "no overshoot when the block stopped";
  int signChanges = 0;
  for (std::size_t i = 1; i < restingDx.size(); ++i)
    if ((restingDx[i - 1] < 0.0) != (restingDx[i] < 0.0) && std::fabs(restingDx[i]) > 1e-5) ++signChanges;
  EXPECT_GE(signChanges, 2) << "a damped oscillation swings both ways";
  const kyxhost::FloatImage P = kyxtest::ReadTexture(rig.Stages().physics.Body().Newest());
  EXPECT_LT(std::max(kyxtest::MaxAbs(P, 2), kyxtest::MaxAbs(P, 3)), 1e-3f) << "rung down after 3 s at rest";
  EXPECT_LT(std::max(kyxtest::MaxAbs(P, 0), kyxtest::MaxAbs(P, 1)), 5e-3f) << "velocity decayed at rest";
}

TEST_F(PipelineTest, GenericInertiaShiftsTheEffectByTheLowPassedDisplacementUpTo002TimesInertia) {
  const float inertia = 2.0f;
  Rig rig(kW, kH, RampBlock(kStartX));
  kyxhost::HostFramebuffer out(kW, kH, GL_RGBA32F);
  rig.Set("Edge_Smooth", 0.0f);
  rig.Set("Inertia", inertia);
  ShowInputOnly(rig);
  double largestShift = 0.0;
  for (int f = 0; f < kStill + kMoving + 10; ++f) {
    SCOPED_TRACE(f);
    const double x0 = BlockX(f);
    rig.Show(RampBlock(x0));
    ASSERT_EQ(rig.FrameInto(out), ffgl::kSuccess);
    const kyxhost::FloatImage P = kyxtest::ReadTexture(rig.Stages().physics.Body().Newest());
    const kyxhost::FloatImage image = out.ReadFloatImage();
    // Inside the block, far enough from its sides that the shifted read
    // stays inside it too.
    for (int y = 11; y < 19; ++y)
      for (int x = int(x0) + 7; x < int(x0) + 23; ++x) {
        const double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
        const double shift[2] = {image.Pixel(x, y)[0] - u, image.Pixel(x, y)[1] - v};
        double expected[2];
        kyxtest::ExpectedShift(P, u, v, double(kH) / kW, expected);
        EXPECT_NEAR(shift[0], -expected[0] * inertia, 1e-3) << x << "," << y;
        EXPECT_NEAR(shift[1], -expected[1] * inertia, 1e-3) << x << "," << y;
        const double length = std::hypot(shift[0], shift[1]);
        EXPECT_LE(length, 0.02 * inertia + 1e-3) << x << "," << y;
        largestShift = std::max(largestShift, length);
      }
  }
  EXPECT_GT(largestShift, 0.035) << "the drive never reached the limit";

  // Inertia 0: the spring still swings, but the effect reads its input in
  // place.
  rig.Set("Inertia", 0.0f);
  ASSERT_EQ(rig.FrameInto(out), ffgl::kSuccess);
  const kyxhost::FloatImage P = kyxtest::ReadTexture(rig.Stages().physics.Body().Newest());
  EXPECT_GT(kyxtest::MaxAbs(P, 2), 0.005f);
  const kyxhost::FloatImage image = out.ReadFloatImage();
  const kyxhost::FloatImage input = RampBlock(BlockX(1000));
  float worst = 0.0f;
  for (int y = 0; y < kH; ++y)
    for (int x = 8; x < kW; ++x)  // clear of the orb in the corner
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(image.Pixel(x, y)[c] - input.Pixel(x, y)[c]));
  EXPECT_LT(worst, 1e-3f);
}

TEST_F(PipelineTest, InertiaZeroLeavesTheSpringAtRestWhileTheBodyMoves) {
  Rig rig(kW, kH, RampBlock(kStartX));
  rig.Set("Edge_Smooth", 0.0f);
  rig.Set("Inertia", 0.0f);
  float fastest = 0.0f;
  for (int f = 0; f < kStill + 12; ++f) {
    rig.Show(RampBlock(BlockX(f)));
    ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
    const kyxhost::FloatImage P = kyxtest::ReadTexture(rig.Stages().physics.Body().Newest());
    EXPECT_EQ(kyxtest::MaxAbs(P, 2), 0.0f) << f;
    EXPECT_EQ(kyxtest::MaxAbs(P, 3), 0.0f) << f;
    fastest = std::max(fastest, kyxtest::MaxAbs(P, 0));
  }
  EXPECT_GT(fastest, 0.1f) << "the body did move";
}

}  // namespace
