// Tempo, bar phase and the running bar count as the main program receives
// them, read from the fixture's float output.
#include "memory/MemoryRig.h"

namespace {

using kyxtest::MemoryGlTest;
using kyxtest::MemoryRig;

TEST_F(MemoryGlTest, TempoPhaseAndBeatClockArriveInTheMainProgram) {
  kyxtest::MemoryEffectSettings() = {false, 1.0f, 1, 0, 0.5f, 0.1f, false};  // no memory passes
  MemoryRig rig(32, 16);
  ASSERT_TRUE(rig.Valid());
  const kyxtest::Rgba first = rig.Shown(kyxtest::kShowBeat, 1.0 / 60);
  EXPECT_EQ(first[0], 120.0f) << "bpm before any beat info";
  EXPECT_EQ(first[1], 0.0f) << "phase";
  EXPECT_EQ(first[2], 0.0f) << "beatClock";
  EXPECT_EQ(first[3], 1.0f) << "frame";

  struct Beat {
    float bpm, phase, beatClock;
  };
  // A wrap counts only when the phase drops by more than half a bar.
  const Beat beats[] = {{128.0f, 0.9f, 0.9f}, {128.0f, 0.95f, 0.95f}, {128.0f, 0.02f, 1.02f},
                        {96.0f, 0.6f, 1.6f},  {96.0f, 0.2f, 1.2f},    {96.0f, 0.75f, 1.75f},
                        {96.0f, 0.3f, 1.3f},  {96.0f, 0.95f, 1.95f},  {96.0f, 0.1f, 2.1f}};
  int frame = 1;
  for (const Beat& b : beats) {
    SCOPED_TRACE(b.phase);
    rig.SetBeatInfo(b.bpm, b.phase);
    ++frame;
    const kyxtest::Rgba shown = rig.Shown(kyxtest::kShowBeat, frame / 60.0);
    EXPECT_EQ(shown[0], b.bpm);
    EXPECT_EQ(shown[1], b.phase);
    EXPECT_FLOAT_EQ(shown[2], b.beatClock);
    EXPECT_EQ(shown[3], float(frame));
  }
}

}  // namespace
