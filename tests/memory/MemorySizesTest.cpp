// The size, order and clock rules of effect memory, on the CPU.
#include <gtest/gtest.h>

#include <ostream>

#include "memory/MemorySizes.h"

namespace {

using kyx::RenderSize;
using kyx::Size2;

// One row for BudgetedSize: the viewport width and height, the render scale and the size that must
// come back; name is both the printed parameter and the test name.
struct BudgetCase {
  const char* name;
  int vw, vh;
  float scale;
  Size2 expected;
};

// gtest finds this overload through argument-dependent lookup, so a failing case prints its name
// instead of the raw bytes of the struct.
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class BudgetedSizeTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(BudgetedSizeTest, FollowsTheViewportWithinTheAreaBudget) {
  const BudgetCase& c = GetParam();
  EXPECT_EQ(kyx::BudgetedSize(c.vw, c.vh, c.scale), c.expected) << c.name;
}

// The expected sizes fit this rule: scale the viewport; if its area exceeds 1920×1080, multiply
// both sides by sqrt(budget / area) and cut towards zero; floor each side at 8. For 2000×1500 the
// factor is sqrt(2073600 / 3000000) ≈ 0.8314, which gives 1662.8 → 1662 and 1247.1 → 1247. The
// lambda turns each name into the test's suffix, so names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BudgetedSizeTest,
    ::testing::Values(BudgetCase{"UhdHalvedToTheBudget", 3840, 2160, 1.0f, {1920, 1080}},
                      BudgetCase{"HdAtHalfScale", 1920, 1080, 0.5f, {960, 540}},
                      BudgetCase{"HdExactlyAtTheBudget", 1920, 1080, 1.0f, {1920, 1080}},
                      BudgetCase{"JustOverTheBudgetCutsTowardsZero", 1921, 1081, 1.0f, {1919, 1080}},
                      BudgetCase{"OddAspectKeepsItsShape", 2000, 1500, 1.0f, {1662, 1247}},
                      BudgetCase{"ScaleAppliesBeforeTheBudget", 7680, 4320, 0.5f, {1920, 1080}},
                      BudgetCase{"TinyViewportFloorsAt8", 4, 3, 1.0f, {8, 8}},
                      BudgetCase{"ThinViewportFloorsOneSide", 100, 2, 1.0f, {100, 8}},
                      BudgetCase{"SmallFixtureViewport", 64, 36, 0.5f, {32, 18}}),
    [](const auto& info) { return std::string(info.param.name); });

// One row for PrePassSize. A default (zero) fixed size leaves the result to the render size, scale
// and budget. Every case that sets a fixed size expects exactly that size back, even when it is
// above the budget.
struct PreCase {
  const char* name;
  RenderSize render;
  float scale;
  double budget;
  Size2 fixed;
  Size2 expected;
};

void PrintTo(const PreCase& c, std::ostream* os) { *os << c.name; }

class PrePassSizeTest : public ::testing::TestWithParam<PreCase> {};

TEST_P(PrePassSizeTest, FollowsTheRenderSize) {
  const PreCase& c = GetParam();
  EXPECT_EQ(kyx::PrePassSize(c.render, c.scale, c.budget, c.fixed), c.expected) << c.name;
}

// The scaled render size is raised towards 720 lines, but never past the render size. For example,
// 1920×1080 at 0.5 gives 960×540, which is raised to 1280×720; at 0.67 it gives 1286.4×723.6, kept
// as 1286×724. Above the budget both sides shrink by sqrt(budget / area) and truncate: 1920×1080
// against 1036800 has factor sqrt(0.5), giving 1357×763. Budgets below 4096 count as 4096, so
// 128×128 becomes 64×64.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrePassSizeTest,
    ::testing::Values(
        PreCase{"HdRaisedTo720Lines", {1920, 1080, 1080}, 0.5f, 1036800.0, {}, {1280, 720}},
        PreCase{"UhdQuarterRaisedTo720Lines", {3840, 2160, 2160}, 0.25f, 1036800.0, {}, {1280, 720}},
        PreCase{"AlreadyAt720LinesKeepsItsScale", {2560, 1440, 1440}, 0.5f, 1036800.0, {}, {1280, 720}},
        PreCase{"Up720LinesNeverBelowTheRenderSize", {1280, 720, 720}, 0.5f, 1036800.0, {}, {1280, 720}},
        PreCase{"Up720LinesSlightlyScaledStaysFull", {1280, 720, 720}, 0.95f, 1036800.0, {}, {1280, 720}},
        PreCase{"OneLineAbove720RaisedTo720Lines", {1282, 721, 721}, 0.5f, 1036800.0, {}, {1280, 720}},
        PreCase{"ScaledJustBelow720LinesRaisedTo720", {1920, 1080, 1080}, 0.66f, 1036800.0, {}, {1280, 720}},
        PreCase{"ScaledJustAbove720LinesKeepsItsScale", {1920, 1080, 1080}, 0.67f, 1036800.0, {}, {1286, 724}},
        PreCase{"UhdCappedByTheBudget", {3840, 2160, 2160}, 0.5f, 1036800.0, {}, {1357, 763}},
        PreCase{"FullScaleHdCappedByTheBudget", {1920, 1080, 1080}, 1.0f, 1036800.0, {}, {1357, 763}},
        PreCase{"BudgetNeverBelow4096", {128, 128, 128}, 1.0f, 100.0, {}, {64, 64}},
        PreCase{"ThinTargetFloorsAt8", {4096, 16, 16}, 1.0f, 0.0, {}, {1024, 8}},
        PreCase{"RenderHeightBelowItsFloor", {16, 16, 10}, 0.5f, 1036800.0, {}, {16, 16}},
        PreCase{"FixedSizeWinsOverEverything", {3840, 2160, 2160}, 0.5f, 1036800.0, {40, 3}, {40, 3}},
        PreCase{"FixedSizeEvenAboveTheBudget", {64, 36, 36}, 0.5f, 4096.0, {100, 100}, {100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EchoCase {
  int count;
  int writeIndex;
  int expected[4];  // history frame for echo frames 0..3
};

// The expected indices fit (writeIndex − 1 − i) wrapped into 0..count−1, with i held at count−1
// once it passes the oldest frame. For count 3 and write index 1: echo 0 gives 0, echo 1 gives 2,
// echo 2 gives 1, and echo 3 repeats 1.
TEST(EchoFrameIndexTest, HandsOutNewestFirstAndRepeatsTheOldest) {
  const EchoCase cases[] = {
      {1, 0, {0, 0, 0, 0}},
      {2, 0, {1, 0, 0, 0}},
      {2, 1, {0, 1, 1, 1}},
      {3, 0, {2, 1, 0, 0}},
      {3, 1, {0, 2, 1, 1}},
      {3, 2, {1, 0, 2, 2}},
      {4, 0, {3, 2, 1, 0}},
      {4, 1, {0, 3, 2, 1}},
      {4, 3, {2, 1, 0, 3}},
  };
  for (const EchoCase& c : cases)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(kyx::EchoFrameIndex(c.writeIndex, i, c.count), c.expected[i])
          << "count " << c.count << " write index " << c.writeIndex << " echo " << i;
}

// A present delay replaces the effect's own interval (0.1 here) and is clamped below at 0.02 s, so
// zero and negative delays both give 0.02. A null pointer stands for no delay parameter.
TEST(CaptureIntervalTest, DelayParameterWinsAndIsFlooredAt20Ms) {
  struct Case {
    bool hasDelay;
    float delay;
    float expected;
  };
  const Case cases[] = {
      {false, 0.0f, 0.1f},   // the effect's own interval
      {true, 0.5f, 0.5f},
      {true, 0.05f, 0.05f},
      {true, 0.021f, 0.021f},  // just above the floor
      {true, 0.02f, 0.02f},
      {true, 0.0f, 0.02f},
      {true, -1.0f, 0.02f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(kyx::CaptureInterval(c.hasDelay ? &c.delay : nullptr, 0.1f), c.expected)
        << "delay " << c.delay;
}

// A last capture time below zero means never captured. Any backward step refills the history, but
// a gap refills only when it is strictly above 1.5 s, so 5.0 → 6.5 keeps the history.
TEST(MemoryClockTest, HistoryRefillsOnFirstUseBackwardsTimeAndLongGaps) {
  struct Case {
    double last, now;
    bool refill;
  };
  const Case cases[] = {
      {-1.0, 5.0, true},   // never captured
      {5.0, 4.9, true},    // backwards
      {5.0, 4.999, true},  // backwards by a millisecond
      {5.0, 6.6, true},    // gap above 1.5 s
      {5.0, 6.5, false},   // exactly 1.5 s
      {5.0, 5.0, false},   // time stands still
      {5.0, 5.1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kyx::HistoryRefillDue(c.last, c.now), c.refill) << c.last << " -> " << c.now;
}

// Follows the same pattern as the history refill, with a one-second limit: 3.0 → 4.0 keeps the
// state and 3.0 → 4.01 resets it.
TEST(MemoryClockTest, StateResetsOnFirstUseBackwardsTimeAndGapsAboveOneSecond) {
  struct Case {
    double clock, now;
    bool reset;
  };
  const Case cases[] = {
      {-1.0, 0.0, true}, {3.0, 2.0, true},  {3.0, 2.999, true}, {3.0, 4.01, true},
      {3.0, 4.0, false}, {3.0, 3.0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(kyx::StateResetDue(c.clock, c.now), c.reset) << c.clock << " -> " << c.now;
}

// The step is now − clock clamped to [1/240, 1/15]. So 0.001 s rises to 1/240, 0.01 s passes
// through unchanged, and 0.5 s or 1 s drops to 1/15.
TEST(MemoryClockTest, StateStepIsLimitedTo240thAnd15thOfASecond) {
  struct Case {
    double clock, now;
    float expected;
  };
  const Case cases[] = {
      {2.0, 2.0, 1.0f / 240.0f},  // host time stands still
      {2.0, 2.001, 1.0f / 240.0f},
      {2.0, 2.01, 0.01f},
      {2.0, 2.5, 1.0f / 15.0f},
      {2.0, 3.0, 1.0f / 15.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(kyx::StateStepFor(c.clock, c.now), c.expected) << c.now - c.clock;
}

}  // namespace
