// State memory through plugMain: restarts, stateDt, several passes per frame
// and what the main program is handed. The fixture's fxState adds 1 to r per
// pass and writes stateDt, stateIter and preTex.r into g, b, a.
#include <ostream>

#include "memory/MemoryRig.h"

namespace {

using kyxtest::MemoryEffectSettings;
using kyxtest::MemoryGlTest;
using kyxtest::MemoryRig;
using kyxtest::Rgba;

// Half-float precision for the small values stored in the state.
constexpr float kHalf = 2e-4f;

const ffglex::FFGLFBO& NewestState(const MemoryRig& rig) { return rig.Memory().State().T.Newest(); }
// The pair holds two targets; this one is taken from slot index ^ 1, which flips 0 and 1, so it is
// the slot other than the one index names.
const ffglex::FFGLFBO& OlderState(const MemoryRig& rig) {
  const kyx::TargetPair& T = rig.Memory().State().T;
  return T.target[T.index ^ 1];
}

using StateTest = MemoryGlTest;

TEST_F(StateTest, FirstFrameClearsBothTargetsThenRunsFromZero) {
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  ASSERT_EQ(rig.Frame(4.0), ffgl::kSuccess);

  const kyx::StateMemory& state = rig.Memory().State();
  EXPECT_EQ(state.size, (kyx::Size2{64, 36}));
  EXPECT_EQ(state.clock, 4.0);
  EXPECT_FLOAT_EQ(state.dt, 1.0f / 60.0f);
  for (const auto& target : state.T.target) EXPECT_EQ(target.GetInternalFormat(), GLenum(GL_RGBA16F));

  const kyxhost::FloatImage newest = kyxtest::ReadTexture(NewestState(rig));
  EXPECT_TRUE(kyxtest::AllTexelsEqual(newest));
  EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(newest), (Rgba{1.0f, 1.0f / 60.0f, 0.0f, 7.5f}), kHalf))
      << "one pass over a cleared state; preTex read by the state program";
  const kyxhost::FloatImage older = kyxtest::ReadTexture(OlderState(rig));
  EXPECT_TRUE(kyxtest::AllTexelsEqual(older));
  EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(older), (Rgba{0, 0, 0, 0}), 0.0f));
}

// Three frames at 1/64 s steps (r = 3), then one more frame.
struct ClockCase {
  const char* name;
  double nextTime;
  // Whether the output is resized to 48×32 before the fourth frame.
  bool resize;
  // Whether the fourth frame must restart the state, leaving r = 1 instead of 4.
  bool reset;
  float dt;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

// Time of the third warm-up frame (k = 2); each case adds its gap to it.
constexpr double kThirdFrame = 4.0 + 2.0 / 64.0;

class StateClockTest : public MemoryGlTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(StateClockTest, RestartsOnlyOnItsEventsAndLimitsTheStep) {
  const ClockCase& c = GetParam();
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  // Frames at 4.0, 4 + 1/64 and 4 + 2/64 run three passes without a restart, so r reaches 3.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(rig.Frame(4.0 + k / 64.0), ffgl::kSuccess);
  ASSERT_NEAR(kyxtest::CentreOf(NewestState(rig))[0], 3.0f, kHalf);

  if (c.resize) rig.Resize(48, 32);
  ASSERT_EQ(rig.Frame(c.nextTime), ffgl::kSuccess);

  const kyx::StateMemory& state = rig.Memory().State();
  EXPECT_EQ(state.clock, c.nextTime);
  EXPECT_FLOAT_EQ(state.dt, c.dt);
  const Rgba newest = kyxtest::CentreOf(NewestState(rig));
  EXPECT_NEAR(newest[0], c.reset ? 1.0f : 4.0f, kHalf) << "pass count since the last restart";
  EXPECT_NEAR(newest[1], c.dt, kHalf) << "stateDt seen by fxState";
  // A restart clears both targets, and the single pass writes only the newest, so the older target
  // must still read zero.
  if (c.reset) {
    EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(OlderState(rig)), (Rgba{0, 0, 0, 0}), 0.0f));
  }
  if (c.resize) EXPECT_EQ(state.size, (kyx::Size2{48, 32}));
}

// Every restart case expects a 1/60 step. GapOfOneSecond sits exactly at the limit, so it keeps
// running with its step clamped to 1/15. A repeated time steps by 1/240.
INSTANTIATE_TEST_SUITE_P(
    Steps, StateClockTest,
    ::testing::Values(ClockCase{"Resize", kThirdFrame + 1.0 / 64, true, true, 1.0f / 60.0f},
                      ClockCase{"TimeRunsBackwards", 3.5, false, true, 1.0f / 60.0f},
                      ClockCase{"GapAboveOneSecond", kThirdFrame + 1.25, false, true, 1.0f / 60.0f},
                      ClockCase{"GapOfOneSecond", kThirdFrame + 1.0, false, false, 1.0f / 15.0f},
                      ClockCase{"HalfASecondIsLimitedTo15th", kThirdFrame + 0.5, false, false, 1.0f / 15.0f},
                      ClockCase{"OrdinaryStep", kThirdFrame + 1.0 / 64, false, false, 1.0f / 64.0f},
                      ClockCase{"HostTimeStandsStill", kThirdFrame, false, false, 1.0f / 240.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeating time 0.0 is neither backwards nor a gap. After the first frame's 1/60, each frame
// steps 1/240 and r rises by 1 per frame, up to 4.
TEST_F(StateTest, StandingHostTimeGivesA240thAfterTheFirstFrame) {
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  ASSERT_EQ(rig.Frame(0.0), ffgl::kSuccess);
  EXPECT_FLOAT_EQ(rig.Memory().State().dt, 1.0f / 60.0f);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(rig.Frame(0.0), ffgl::kSuccess);
    EXPECT_FLOAT_EQ(rig.Memory().State().dt, 1.0f / 240.0f);
  }
  EXPECT_NEAR(kyxtest::CentreOf(NewestState(rig))[0], 4.0f, kHalf) << "never restarted";
}

// Each pass reads the one before it and writes the other target.
class StatePassesTest : public MemoryGlTest, public ::testing::WithParamInterface<int> {};

// Every pass swaps the targets, so an odd pass count flips index once per frame and an even count
// leaves it alone. After frame k the newest r is passes × k and the older r is one less, the pass
// before; with zero passes both stay 0. For example, with 3 passes after frame 2: newest r = 6 and
// b = 2, older r = 5 and b = 1.
TEST_P(StatePassesTest, PassesAlternateBetweenTheTwoTargets) {
  const int passes = GetParam();
  MemoryEffectSettings().statePasses = passes;
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  int index = rig.Memory().State().T.index;
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(rig.Frame(1.0 + frame / 64.0), ffgl::kSuccess);
    if (passes % 2 == 1) index ^= 1;
    EXPECT_EQ(rig.Memory().State().T.index, index);
    const int total = passes * frame;
    const Rgba newest = kyxtest::CentreOf(NewestState(rig));
    const Rgba older = kyxtest::CentreOf(OlderState(rig));
    EXPECT_NEAR(newest[0], float(total), kHalf);
    EXPECT_NEAR(older[0], float(total > 0 ? total - 1 : 0), kHalf);
    if (passes > 0) {
      EXPECT_NEAR(newest[2], float(passes - 1), kHalf) << "stateIter of the last pass";
      if (passes > 1) EXPECT_NEAR(older[2], float(passes - 2), kHalf);
    }
  }
  EXPECT_EQ(rig.Memory().State().clock, 1.0 + 2.0 / 64.0) << "the clock runs even without passes";
}

INSTANTIATE_TEST_SUITE_P(Passes, StatePassesTest, ::testing::Values(0, 1, 2, 3));

// A state scale of 0.5 gives a 32×18 state. Shown advances a frame at 1 + 1/64, so three more
// passes take r from 3 to 6, and the main program sees exactly the newest state. The next Shown
// steps by 1/64, and the texel channels follow the 32×18 state size.
TEST_F(StateTest, MainProgramReadsTheNewestStateWithItsTexelAndStep) {
  MemoryEffectSettings().stateScale = 0.5f;
  MemoryEffectSettings().statePasses = 3;
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  ASSERT_EQ(rig.Frame(1.0), ffgl::kSuccess);
  EXPECT_EQ(rig.Memory().State().size, (kyx::Size2{32, 18}));

  const Rgba shown = rig.Shown(kyxtest::kShowState, 1.0 + 1.0 / 64);
  EXPECT_TRUE(kyxtest::RgbaNear(shown, kyxtest::CentreOf(NewestState(rig)), 0.0f));
  EXPECT_NEAR(shown[0], 6.0f, kHalf);

  const Rgba counts = rig.Shown(kyxtest::kShowCounts, 1.0 + 2.0 / 64);
  EXPECT_FLOAT_EQ(counts[1], 1.0f / 64.0f) << "stateDt";
  const Rgba texels = rig.Shown(kyxtest::kShowTexels, 1.0 + 3.0 / 64);
  EXPECT_FLOAT_EQ(texels[0], 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(texels[1], 1.0f / 18.0f);
}

}  // namespace
