// Host times that are no number, or that jump backwards, and histories that
// hold non-finite values some other way: the clocks stay numbers, every
// history heals, and the picture is that of an instance whose time stood
// still instead.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/PluginTestSupport.h"
#include "robustness/HostDrive.h"

namespace {

using kyxtest::AllFinite;
using kyxtest::HostDrive;
using RobustnessTest = kyxtest::GlContextTest;

// Every clock and every float history of the instance is finite.
void ExpectAllFinite(const kyx::FrameStages& fx) {
  EXPECT_TRUE(std::isfinite(fx.steps.Step()));
  EXPECT_TRUE(std::isfinite(fx.steps.LastTime()));
  EXPECT_TRUE(std::isfinite(fx.debris.State().debrisTime));
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(AllFinite(fx.mask.Field().target[k])) << "F" << k;
    EXPECT_TRUE(AllFinite(fx.motion.Field().target[k])) << "M" << k;
    EXPECT_TRUE(AllFinite(fx.physics.Body().target[k])) << "P" << k;
    EXPECT_TRUE(AllFinite(fx.physics.Spring(k))) << "V" << k;
    for (int plane = 0; plane < kyx::kDebrisPlanes; ++plane)
      EXPECT_TRUE(AllFinite(fx.debris.State().debrisState[k][plane])) << "debris " << k << "/" << plane;
  }
}

// Debris and the motion reveal on; Mix 0 keeps the animation clock (which
// shows the host time itself) out of the picture, so only the frame-to-frame
// clocks can make two instances differ.
void TimeSettings(HostDrive& drive) {
  drive.Instance().Set("Mix", 0.0f);
  drive.Instance().Set("Motion_Mode", 1.0f);
  drive.Instance().Set("Material", 9.0f);
  drive.Instance().Set("Debris", 1.0f);
}

TEST_F(RobustnessTest, BadHostTimesCountAsTimeStandingStill) {
  HostDrive bad, still;
  ASSERT_TRUE(bad.Instance().Valid() && still.Instance().Valid());
  TimeSettings(bad);
  TimeSettings(still);

  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  const struct {
    int frame;
    double time;
  } events[] = {{10, kNaN}, {15, kInf}, {20, -kInf}, {25, 2.0}};  // the last: a jump back by 8 s

  double time = 10.0;
  double previous = time;
  for (int frame = 0; frame < 45; ++frame) {
    SCOPED_TRACE(frame);
    double sent = time;
    for (const auto& e : events)
      if (e.frame == frame) sent = e.time;
    if (std::isfinite(sent)) {
      EXPECT_EQ(bad.Instance().SetTime(sent), ffgl::kSuccess);
    } else {
      EXPECT_EQ(bad.Instance().SetTime(sent), ffgl::kFail);
    }
    EXPECT_EQ(bad.FrameWithoutTime(frame), ffgl::kSuccess);
    // The other instance gets the previous time again where a bad one came.
    still.FrameAt(frame, sent == time ? time : previous);
    EXPECT_EQ(bad.Instance().Stages().steps.Step(), still.Instance().Stages().steps.Step());
    if (frame == 25) time = 2.0;
    previous = std::isfinite(sent) ? sent : previous;
    time += 1.0 / 60.0;
  }
  ExpectAllFinite(bad.Instance().Stages());
  EXPECT_EQ(bad.Instance().Stages().debris.State().debrisTime, still.Instance().Stages().debris.State().debrisTime);
  const kyxhost::Image a = bad.Output(), b = still.Output();
  EXPECT_LE(kyxtest::MaxChannelDifference(a, b, 0, 0, a.width, a.height), 1);
  EXPECT_TRUE(bad.Faults().empty()) << bad.Faults().front();
}

// NaN written straight into every float history (as a driver fault or a float
// input could leave it) is gone after the warm-up frames.
TEST_F(RobustnessTest, HistoriesHoldingNonFiniteValuesHeal) {
  HostDrive drive;
  ASSERT_TRUE(drive.Instance().Valid());
  TimeSettings(drive);
  drive.Instance().Set("Mix", 1.0f);
  int frame = 0;
  for (; frame < 4; ++frame) drive.Frame(frame);

  const kyx::FrameStages& fx = drive.Instance().Stages();
  auto poison = [](const ffglex::FFGLFBO& target) {
    if (!target.Exists()) return;
    std::vector<float> nan(static_cast<std::size_t>(target.GetWidth()) * target.GetHeight() * 4,
                           std::numeric_limits<float>::quiet_NaN());
    for (std::size_t i = 1; i < nan.size(); i += 3) nan[i] = std::numeric_limits<float>::infinity();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target.GetTextureId());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target.GetWidth(), target.GetHeight(), GL_RGBA, GL_FLOAT, nan.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  };
  for (int k = 0; k < 2; ++k) {
    poison(fx.mask.Field().target[k]);
    poison(fx.motion.Field().target[k]);
    poison(fx.physics.Body().target[k]);
    poison(fx.physics.Spring(k));
    for (const auto& plane : fx.debris.State().debrisState[k]) poison(plane);
  }
  for (int i = 0; i < 3; ++i) drive.Frame(frame++);
  ExpectAllFinite(fx);
  EXPECT_TRUE(drive.Faults().empty()) << drive.Faults().front();
}

}  // namespace
