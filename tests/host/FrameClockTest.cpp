#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ffgl/ffglqs/FrameClock.h"
#include "core/BarCounter.h"

namespace {

using kyx::AdvanceClock;
using kyx::ClockMode;
using kyx::ClockState;

TEST(WallClock, CountsFromConstructionWithAnUnlimitedStep) {
  ClockState state;
  state.startStamp = 1'000'000'000;
  AdvanceClock(state, ClockMode::WallClock, 1'000'000'000 + 2'500'000'000LL, 0.0);
  EXPECT_EQ(state.frame, 1);
  EXPECT_FLOAT_EQ(state.time, 2.5f);
  EXPECT_FLOAT_EQ(state.deltaTime, 2.5f);  // the first step is the time since construction
  AdvanceClock(state, ClockMode::WallClock, 1'000'000'000 + 2'516'000'000LL, 123.0);
  EXPECT_EQ(state.frame, 2);
  EXPECT_NEAR(state.time, 2.516f, 1e-6);
  EXPECT_NEAR(state.deltaTime, 0.016f, 1e-6);
}

// After 30 days of running the shaders still get a time that moves by the
// frame's own step (a float count of seconds would move in steps of 0.25 s),
// wrapping once every 4096 s like the host-time clock; the step never jumps.
TEST(WallClock, KeepsFullPrecisionAfterThirtyDays) {
  constexpr std::int64_t kStart = 1'700'000'000'000'000'000LL;
  constexpr std::int64_t kThirtyDays = 30LL * 24 * 3600 * 1'000'000'000LL;
  constexpr std::int64_t kFrame = 16'666'667;  // 60 frames per second
  ClockState state;
  state.startStamp = kStart;
  AdvanceClock(state, ClockMode::WallClock, kStart + kThirtyDays, 0.0);
  const double elapsed = static_cast<double>(kThirtyDays) / 1e9;
  EXPECT_NEAR(state.time, std::fmod(elapsed, 4096.0), 1e-3);
  float previous = state.time;
  int wraps = 0;
  for (int i = 1; i <= 600; ++i) {
    AdvanceClock(state, ClockMode::WallClock, kStart + kThirtyDays + i * kFrame, 0.0);
    EXPECT_NEAR(state.deltaTime, 0.016666667f, 1e-6f) << i;
    const float moved = state.time - previous;
    if (moved < 0.0f) {
      ++wraps;
    } else {
      EXPECT_NEAR(moved, 0.016666667f, 1e-3f) << i;
    }
    previous = state.time;
  }
  EXPECT_LE(wraps, 1);
  EXPECT_LT(state.time, 4096.0f);
}

// Across a wrap of the animation time the step stays the frame's own.
TEST(WallClock, StepsSmoothlyAcrossTheWrap) {
  ClockState state;
  AdvanceClock(state, ClockMode::WallClock, 4095'990'000'000LL, 0.0);
  AdvanceClock(state, ClockMode::WallClock, 4096'010'000'000LL, 0.0);
  EXPECT_NEAR(state.time, 0.01f, 1e-4f);
  EXPECT_NEAR(state.deltaTime, 0.02f, 1e-6f);
}

TEST(HostTimeClock, AHostTimeThatIsNoNumberStandsStill) {
  ClockState state;
  AdvanceClock(state, ClockMode::HostTime, 0, 2.0);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    AdvanceClock(state, ClockMode::HostTime, 0, bad);
    EXPECT_EQ(state.time, 2.0f);
    EXPECT_EQ(state.deltaTime, 0.0f);
  }
  AdvanceClock(state, ClockMode::HostTime, 0, 2.1);
  EXPECT_NEAR(state.deltaTime, 0.1f, 1e-5f);
}

// The step's two turns, each with a frame either side: above a quarter of a
// second it is held at 0.25, and any forward move, however small, counts.
TEST(HostTimeClock, StepTurnsAtAQuarterSecondAndAtZero) {
  const struct {
    double from, to;
    float step;
  } cases[] = {
      {1.0, 1.24, 0.24f}, {1.0, 1.26, 0.25f}, {1.0, 1.0005, 0.0005f}, {1.0, 0.9995, 0.0f},
  };
  for (const auto& c : cases) {
    ClockState state;
    AdvanceClock(state, ClockMode::HostTime, 0, c.from);
    AdvanceClock(state, ClockMode::HostTime, 0, c.to);
    EXPECT_NEAR(state.deltaTime, c.step, 1e-5f) << c.from << " -> " << c.to;
  }
}

TEST(HostTimeClock, FollowsTheHostTimeWithALimitedStep) {
  const struct {
    double hostTime;
    float time;
    float step;
  } sequence[] = {
      {1.0, 1.0f, 0.25f},           // first frame: a jump of 1 s is limited to 0.25
      {1.1, 1.1f, 0.1f},            // an ordinary step
      {1.1, 1.1f, 0.0f},            // transport stopped
      {0.5, 0.5f, 0.0f},            // time running backwards
      {4095.9, 4095.9f, 0.25f},     // jump forward
      {4096.05, 0.05f, 0.0f},       // wrap of the modulo
      {4096.10, 0.1f, 0.05f},
      {-1.0, -1.0f, 0.0f},          // the remainder keeps the host time's sign
  };
  ClockState state;
  int frame = 0;
  for (const auto& s : sequence) {
    AdvanceClock(state, ClockMode::HostTime, 0, s.hostTime);
    EXPECT_EQ(state.frame, ++frame);
    EXPECT_NEAR(state.time, s.time, 1e-3) << s.hostTime;
    EXPECT_NEAR(state.deltaTime, s.step, 1e-3) << s.hostTime;
  }
}

TEST(BarCounter, CountsWrapsOfMoreThanHalfABar) {
  const struct {
    float phase;
    float beatClock;
  } sequence[] = {{0.9f, 0.9f}, {0.95f, 0.95f}, {0.02f, 1.02f}, {0.6f, 1.6f}, {0.2f, 1.2f}, {0.71f, 1.71f},
                  {0.2f, 2.2f}, {0.69f, 2.69f}, {0.2f, 2.2f}};  // a drop of 0.49 is no wrap
  kyx::BarCounter counter;
  for (const auto& s : sequence) EXPECT_FLOAT_EQ(counter.Advance(s.phase), s.beatClock) << s.phase;
  EXPECT_FLOAT_EQ(counter.Peek(0.9f), 2.9f);
}

}  // namespace
