// Echo history through plugMain: refills, the capture interval, the ring
// order and what the main program is handed as echoTex0..3 and echoAge.
#include <ostream>
#include <vector>

#include "memory/MemoryRig.h"

namespace {

using kyxtest::Colour8;
using kyxtest::MemoryEffectSettings;
using kyxtest::MemoryGlTest;
using kyxtest::MemoryRig;
using kyxtest::Numbered;
using kyxtest::Rgba;

// One and a half steps of an 8-bit channel (about 0.0059), so a colour that went through an RGBA8
// history frame and back still matches its Colour8.
constexpr float kByte = 1.5f / 255.0f;

// Every kept history frame holds `c` all over and was written at `when`.
void ExpectAllFramesHold(const MemoryRig& rig, Colour8 c, double when) {
  const kyx::HistoryMemory& history = rig.Memory().History();
  for (int i = 0; i < history.count; ++i) {
    SCOPED_TRACE(i);
    // An ASSERT here returns from this helper only, so a missing frame skips its readback while
    // the calling test's later checks still run.
    ASSERT_TRUE(history.H[i].Exists());
    const kyxhost::FloatImage image = kyxtest::ReadTexture(history.H[i]);
    EXPECT_TRUE(kyxtest::AllTexelsEqual(image));
    EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(image), c.AsFloat(), kByte));
    // Compared exactly: the test expects the capture time to be the very double handed to Frame.
    EXPECT_EQ(history.captureTimes[i], when);
  }
}

using HistoryTest = MemoryGlTest;

TEST_F(HistoryTest, FirstFrameFillsEveryFrameWithTheInputAtAgeZero) {
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  ASSERT_EQ(rig.Frame(2.0, Numbered(1)), ffgl::kSuccess);

  const kyx::HistoryMemory& history = rig.Memory().History();
  // Expected at half the 64 x 36 viewport in each direction.
  EXPECT_EQ(history.size, (kyx::Size2{32, 18}));
  EXPECT_EQ(history.H[0].GetInternalFormat(), GLenum(GL_RGBA8));
  EXPECT_FALSE(history.H[3].Exists()) << "only `count` frames are made";
  EXPECT_EQ(history.writeIndex, 0);
  EXPECT_EQ(history.lastCapture, 2.0);
  ExpectAllFramesHold(rig, Numbered(1), 2.0);

  // Shown runs a frame at the same host time 2.0, so nothing new is captured and all four ages are
  // 0 - 0.
  EXPECT_TRUE(kyxtest::RgbaNear(rig.Shown(kyxtest::kShowEchoAge, 2.0, Numbered(1)), (Rgba{0, 0, 0, 0}), 1e-6f));
  EXPECT_EQ(rig.Shown(kyxtest::kShowCounts, 2.0, Numbered(1))[0], 3.0f) << "echoCount";
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(kyxtest::RgbaNear(rig.Shown(kyxtest::kShowEcho0 + i, 2.0), Numbered(1).AsFloat(), kByte)) << "echo " << i;
}

// After three distinct captures, an event either refills all frames with the
// current input or, for the controls, captures as usual.
struct RefillCase {
  const char* name;
  double nextTime;  // the frames before ran at 1.0, 1.25, 1.5
  bool resize;
  bool refill;
};

void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.name; }

class HistoryRefillTest : public MemoryGlTest, public ::testing::WithParamInterface<RefillCase> {};

// Frame 1.0 refills with writeIndex 0; 1.25 and 1.5 are captured into H[0] and H[1], leaving
// writeIndex 2, the next slot to write.
TEST_P(HistoryRefillTest, RefillsOnlyOnItsEvents) {
  const RefillCase& c = GetParam();
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  ASSERT_EQ(rig.Frame(1.0, Numbered(0)), ffgl::kSuccess);
  ASSERT_EQ(rig.Frame(1.25, Numbered(1)), ffgl::kSuccess);
  ASSERT_EQ(rig.Frame(1.5, Numbered(2)), ffgl::kSuccess);
  ASSERT_EQ(rig.Memory().History().writeIndex, 2);

  // Resize differs from OrdinaryStep only by this call, so the refill in that case comes from the
  // resize alone.
  if (c.resize) rig.Resize(48, 32);
  const Colour8 now = Numbered(7);
  ASSERT_EQ(rig.Frame(c.nextTime, now), ffgl::kSuccess);

  const kyx::HistoryMemory& history = rig.Memory().History();
  // Holds for refills and regular captures alike.
  EXPECT_EQ(history.lastCapture, c.nextTime);
  if (c.refill) {
    EXPECT_EQ(history.writeIndex, 0);
    ExpectAllFramesHold(rig, now, c.nextTime);
    EXPECT_TRUE(kyxtest::RgbaNear(rig.Shown(kyxtest::kShowEchoAge, c.nextTime, now), (Rgba{0, 0, 0, 0}), 1e-6f));
  } else {
    // The capture writes H[writeIndex] = H[2], then writeIndex wraps from 2 to 0.
    EXPECT_EQ(history.writeIndex, 0) << "one regular capture into H[2]";
    EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(history.H[2]), now.AsFloat(), kByte));
    EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(history.H[0]), Numbered(1).AsFloat(), kByte));
    EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(history.H[1]), Numbered(2).AsFloat(), kByte));
  }
}

// Gaps from the last capture at 1.5: 0.25 with a resize, -0.125, 1.75, exactly 1.5, and 0.25. Only
// a gap above 1.5 refills, so 1.5 itself is an ordinary capture.
INSTANTIATE_TEST_SUITE_P(Events, HistoryRefillTest,
                         ::testing::Values(RefillCase{"Resize", 1.75, true, true},
                                           RefillCase{"TimeRunsBackwards", 1.375, false, true},
                                           RefillCase{"GapAboveOneAndAHalfSeconds", 3.25, false, true},
                                           RefillCase{"GapOfOneAndAHalfSeconds", 3.0, false, false},
                                           RefillCase{"OrdinaryStep", 1.75, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryTest, At60FramesPerSecondATenthOfASecondIntervalCapturesAboutEverySixthFrame) {
  // A wide viewport keeps the analysis fields, the bulk of a frame's cost, small.
  MemoryRig rig(64, 16);
  ASSERT_TRUE(rig.Valid());
  std::vector<int> captures;
  int expectedWriteIndex = 0;
  // Frames 0..36 span 0.6 s; the colour cycles through nine values so consecutive frames differ.
  for (int frame = 0; frame <= 36; ++frame) {
    const double t = 10.0 + frame / 60.0;
    ASSERT_EQ(rig.Frame(t, Numbered(frame % 9)), ffgl::kSuccess);
    const kyx::HistoryMemory& history = rig.Memory().History();
    // A frame counts as a capture only when lastCapture equals its own time.
    if (history.lastCapture != t) continue;
    captures.push_back(frame);
    // The refill at frame 0 leaves writeIndex 0; each later capture advances it by one modulo the
    // default count of 3.
    if (frame > 0) expectedWriteIndex = (expectedWriteIndex + 1) % 3;
    EXPECT_EQ(history.writeIndex, expectedWriteIndex) << "frame " << frame;
  }
  ASSERT_GE(captures.size(), 5u);
  EXPECT_EQ(captures[0], 0) << "first use refills";
  for (std::size_t i = 1; i < captures.size(); ++i) {
    const int gap = captures[i] - captures[i - 1];
    // 0.1 s is six frames at 60 per second; accumulated rounding of t can push a capture one frame
    // later.
    EXPECT_TRUE(gap == 6 || gap == 7) << "gap " << gap << " before frame " << captures[i];
  }
}

// Five captures c0 (refill) .. c4 at 0.15 s steps; echo i then shows the
// capture 4 − min(i, count − 1), with its age.
class EchoOrderTest : public MemoryGlTest, public ::testing::WithParamInterface<int> {};

TEST_P(EchoOrderTest, NewestFirstWithTheOldestRepeated) {
  const int count = GetParam();
  // Set before the rig is built, since the constructor instantiates with these settings.
  MemoryEffectSettings().historyCount = count;
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  // Steps of 0.15 s exceed the capture interval, so frame 5.0 refills and each later frame
  // captures once.
  const double times[5] = {5.0, 5.15, 5.3, 5.45, 5.6};
  for (int k = 0; k < 5; ++k) ASSERT_EQ(rig.Frame(times[k], Numbered(k)), ffgl::kSuccess);

  // Same host time: nothing is captured while the echo frames are looked at.
  const Colour8 unseen{255, 0, 255};
  float expectedAge[4];
  for (int i = 0; i < 4; ++i) {
    // With count 2, echoes 0..3 show captures 4, 3, 3, 3; their ages below are 0, 0.15, 0.15,
    // 0.15.
    const int capture = 4 - std::min(i, count - 1);
    EXPECT_TRUE(kyxtest::RgbaNear(rig.Shown(kyxtest::kShowEcho0 + i, 5.6, unseen), Numbered(capture).AsFloat(), kByte))
        << "echo " << i;
    expectedAge[i] = float(times[4] - times[capture]);
  }
  const Rgba ages = rig.Shown(kyxtest::kShowEchoAge, 5.6, unseen);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(ages[i], expectedAge[i], 1e-5f) << "age " << i;
  EXPECT_EQ(rig.Shown(kyxtest::kShowCounts, 5.6, unseen)[0], float(count));
}

INSTANTIATE_TEST_SUITE_P(Counts, EchoOrderTest, ::testing::Values(1, 2, 3, 4));

struct DelayCase {
  const char* name;
  // Whether the fixture has a Delay parameter; `delay` is its value, `step` the host time per
  // frame and `framesPerCapture` the expected gap in frames.
  bool delayParameter;
  float delay;
  double step;
  int framesPerCapture;
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class CaptureIntervalGlTest : public MemoryGlTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(CaptureIntervalGlTest, CapturesOncePerInterval) {
  const DelayCase& c = GetParam();
  // Both options must be set before the rig instantiates the fixture.
  MemoryEffectSettings().delayParameter = c.delayParameter;
  MemoryEffectSettings().historyInterval = 0.1f;
  MemoryRig rig(64, 16);
  ASSERT_TRUE(rig.Valid());
  if (c.delayParameter) rig.Set("Delay", c.delay);
  std::vector<int> captures;
  // Frame 0 refills and three captures follow, so four captures in all.
  for (int frame = 0; frame <= 3 * c.framesPerCapture; ++frame) {
    const double t = 3.0 + frame * c.step;
    ASSERT_EQ(rig.Frame(t), ffgl::kSuccess);
    if (rig.Memory().History().lastCapture == t) captures.push_back(frame);
  }
  ASSERT_EQ(captures.size(), 4u);
  for (std::size_t i = 1; i < captures.size(); ++i)
    EXPECT_EQ(captures[i] - captures[i - 1], c.framesPerCapture) << "before frame " << captures[i];
}

// A step of 1/64 s is exact in binary, so gaps are whole steps: 0.1 s takes 7 steps (6.4 rounded
// up), the 20 ms floor 2 (1.28), 0.04 s 3 (2.56), and 0.5 s at 0.125 exactly 4, so a capture also
// happens when the interval is met exactly.
INSTANTIATE_TEST_SUITE_P(
    Delays, CaptureIntervalGlTest,
    ::testing::Values(DelayCase{"NoDelayParameterUsesTheEffectsInterval", false, 0.0f, 1.0 / 64, 7},
                      DelayCase{"DelayZeroIsFlooredAt20Ms", true, 0.0f, 1.0 / 64, 2},
                      DelayCase{"DelayBelowTheFloor", true, 0.01f, 1.0 / 64, 2},
                      DelayCase{"DelayAboveTheFloor", true, 0.04f, 1.0 / 64, 3},
                      DelayCase{"LongDelayOverridesTheEffectsInterval", true, 0.5f, 0.125, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
