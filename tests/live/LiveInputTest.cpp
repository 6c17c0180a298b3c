// The pictures and host times of `kyxhost live` over the built-in performer.
#include <gtest/gtest.h>

#include "tools/kyxhost/lib/Performer.h"
#include "tools/kyxhost/live/LiveInput.h"

namespace {

using kyxhost::InputSource;
using kyxhost::LiveInput;

// Scripted must return, for each frame, the host time start + frame / fps evaluated the same way.
// For start 0.25 at 30 fps, frame 3 is 0.25 + 3/30 = 0.35, and 1/3 with 59.94 fps gives fractions
// where any other rounding would show.
TEST(LiveInput, AScriptedRunSendsTheTimesOfRenderFrames) {
  // `kyxhost render` sends start + frame / fps: the same doubles, to the bit.
  const struct {
    double start, fps;
  } runs[] = {{0.0, 60.0}, {0.25, 30.0}, {1.0 / 3.0, 59.94}};
  for (const auto& run : runs) {
    std::string error;
    auto input = LiveInput::Open("performer", &error);
    ASSERT_TRUE(input) << error;
    for (int frame = 0; frame < 50; ++frame) {
      double seconds = -1.0;
      ASSERT_EQ(input->Scripted(frame, run.start, run.fps, 8, 6, &seconds, &error), InputSource::Status::kFrame);
      ASSERT_EQ(seconds, run.start + frame / run.fps) << "start " << run.start << " fps " << run.fps << " frame " << frame;
    }
  }
}

// Live draws the performer at the host time itself, so its picture must match RenderPerformer at
// 32x18. Asking for 0.75 twice must give the same picture, and the jump from 0.75 to 2.5 needs no
// frames in between.
TEST(LiveInput, RunningLiveThePerformerDancesOnTheHostTime) {
  std::string error;
  auto input = LiveInput::Open("performer", &error);
  ASSERT_TRUE(input) << error;
  for (double seconds : {0.0, 0.75, 0.75, 2.5}) {
    ASSERT_TRUE(input->Live(seconds, false, 32, 18, &error)) << error;
    kyxhost::Image expected;
    kyxhost::RenderPerformer(expected, 32, 18, seconds);
    EXPECT_TRUE(input->Picture().rgba == expected.rgba) << seconds;
  }
}

}  // namespace
