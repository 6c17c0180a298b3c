// The host time `kyxhost live` sends: a fixed step in scripted runs, the wall
// clock with pauses taken out when running live.
#include <gtest/gtest.h>

#include "tools/kyxhost/live/LiveClock.h"

namespace {

using kyxhost::LiveClock;

TEST(LiveClock, ASteppedRunSendsTheTimesOfRenderFrames) {
  // `kyxhost render` sends start + frame / fps; the same doubles, to the bit,
  // whatever the wall clock does.
  const struct {
    double start, fps;
  } runs[] = {{0.0, 60.0}, {0.25, 30.0}, {1.0 / 3.0, 59.94}};
  for (const auto& run : runs) {
    LiveClock clock = LiveClock::Stepped(run.start, run.fps);
    for (int frame = 0; frame < 200; ++frame)
      ASSERT_EQ(clock.NextFrameTime(1000.0 + frame * 0.37), run.start + frame / run.fps)
          << "start " << run.start << " fps " << run.fps << " frame " << frame;
  }
}

TEST(LiveClock, APausedSteppedRunHoldsItsTime) {
  LiveClock clock = LiveClock::Stepped(0.0, 10.0);
  EXPECT_DOUBLE_EQ(clock.NextFrameTime(0.0), 0.0);
  EXPECT_DOUBLE_EQ(clock.NextFrameTime(0.0), 0.1);
  clock.TogglePause(0.0);
  EXPECT_TRUE(clock.Paused());
  EXPECT_DOUBLE_EQ(clock.NextFrameTime(0.0), 0.2);
  EXPECT_DOUBLE_EQ(clock.NextFrameTime(0.0), 0.2);
  clock.TogglePause(0.0);
  EXPECT_DOUBLE_EQ(clock.NextFrameTime(0.0), 0.2);
  EXPECT_DOUBLE_EQ(clock.NextFrameTime(0.0), 0.3);
}

TEST(LiveClock, RunningLiveFollowsTheWallClockAndPausesWithoutAJump) {
  LiveClock clock = LiveClock::Running(5.0);
  const struct {
    const char* what;
    double togglePauseAt;  // wall time of a space press before the frame; < 0: none
    double wall;
    double hostTime;
  } steps[] = {
      {"the first frame is at the start time", -1.0, 100.0, 5.0},
      {"then the wall clock runs", -1.0, 100.5, 5.5},
      {"paused at 100.6, later frames stand", 100.6, 103.0, 5.6},
      {"still standing", -1.0, 104.0, 5.6},
      {"resumed at 110.0 from where it stood", 110.0, 110.0, 5.6},
      {"and runs on", -1.0, 110.25, 5.85},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.togglePauseAt >= 0.0) clock.TogglePause(step.togglePauseAt);
    EXPECT_NEAR(clock.NextFrameTime(step.wall), step.hostTime, 1e-9);
  }
}

}  // namespace
