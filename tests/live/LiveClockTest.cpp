// The host time `kyxhost live` sends when running live: the wall clock with
// the pauses taken out.
#include <gtest/gtest.h>

#include "tools/kyxhost/live/LiveClock.h"

namespace {

using kyxhost::LiveClock;

TEST(LiveClock, RunningLiveFollowsTheWallClockAndPausesWithoutAJump) {
  LiveClock clock(5.0);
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
