// `render --param Name=V0@T0,V1@T1,...` and `--bpm` with `--downbeat`: what
// reaches the fixture plugin at each frame, read back from the values its
// instance held at every process call, and the refusals and notes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/OwnLines.h"
#include "support/ScratchFolderTest.h"
#include "tests/kyxhost/KyxhostTestSupport.h"
#include "tools/kyxhost/commands/RenderCommand.h"

namespace {

using kyxfixture::FixtureProbe;
using kyxhost_test::ProcessResult;

const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";

struct Key {
  double seconds;
  float value;
};

// The value a host should send at `t`, written from the rule: the first
// key's value before it, the last key's after it, in between a straight line
// or, when stepped, the earlier key's value.
double ModelValue(const std::vector<Key>& keys, bool stepped, double t) {
  if (t <= keys.front().seconds) return keys.front().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t >= keys[i].seconds) continue;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    return stepped ? a.value : a.value + (b.value - a.value) * (t - a.seconds) / (b.seconds - a.seconds);
  }
  return keys.back().value;
}

// Bar phase 0 on the downbeat, four beats to the bar.
double ModelBarPhase(double t, double downbeat, double bpm) {
  double bars = (t - downbeat) * bpm / 240.0;
  return bars - std::floor(bars);
}

class ParameterRampTest : public kyxhost_test::ScratchFolderTest {
 protected:
  ParameterRampTest() : ScratchFolderTest("kyxhost_ramp_") {}

  // A render in this process, so that the fixture's frame log is readable.
  kyxhost::RenderOptions Options(int frames, double fps) const {
    kyxhost::RenderOptions options;
    options.plugin = KYXHOST_FIXTURE_PLUGIN;
    options.width = 16;
    options.height = 16;
    options.frames = frames;
    options.fps = fps;
    options.out = Path("out");
    return options;
  }

  ProcessResult Kyxhost(const std::string& arguments) const { return Run("'" KYXHOST_EXECUTABLE "' " + arguments); }

  kyxhost_test::FixtureProbeHandle probe_;
};

TEST_F(ParameterRampTest, ARampReachesThePluginAtEachFramesMediaTime) {
  ASSERT_TRUE(probe_.Ok());
  struct Case {
    const char* what;
    std::string argument;
    kyxfixture::Parameter parameter;
    std::vector<Key> keys;
    bool stepped;
    double fps;
    double timeStart;
    int setCalls;  // the host sends a value only when it changed
  };
  const Case cases[] = {
      // Held before 0.1 s, up, down, held after 0.5 s; host time 7 s ahead of
      // the media time, which the ramp follows.
      {"linear", "Gain_Level=0.5@0.1,1.5@0.3,1@0.5", kyxfixture::kGainLevel,
       {{0.1, 0.5f}, {0.3, 1.5f}, {0.5, 1.0f}}, false, 20.0, 7.0, 9},
      {"display name, keys between frames", "Gain Level=2@0.03,0@0.23", kyxfixture::kGainLevel,
       {{0.03, 2.0f}, {0.23, 0.0f}}, false, 20.0, 0.0, 6},
      {"option labels hold until the next key", "Mode=Solid@0.1,Pass@0.25,Solid@0.4", kyxfixture::kMode,
       {{0.1, 1.0f}, {0.25, 0.0f}, {0.4, 1.0f}}, true, 20.0, 0.0, 3},
      {"a plain value is a constant", "Red=0.3", kyxfixture::kRed, {{0.0, 0.3f}}, false, 20.0, 0.0, 1},
  };
  const int frames = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    probe_.Reset();
    kyxhost::RenderOptions options = Options(frames, c.fps);
    options.timeStart = c.timeStart;
    options.parameters = {c.argument};
    ASSERT_EQ(kyxhost::RunRenderCommand(options), 0);
    ASSERT_EQ(probe_->loggedFrames, frames);
    for (int f = 0; f < frames; ++f) {
      const double t = f / c.fps;
      EXPECT_NEAR(probe_->frames[f].time, c.timeStart + t, 1e-9) << "frame " << f;
      EXPECT_NEAR(probe_->frames[f].values[c.parameter], ModelValue(c.keys, c.stepped, t), 1e-6) << "frame " << f;
    }
    int sets = 0;
    for (std::uint32_t code : probe_.Calls()) sets += code == ffgl::FF_SET_PARAMETER;
    EXPECT_EQ(sets, c.setCalls);
  }
}

TEST_F(ParameterRampTest, TheBarPhaseFollowsTheMediaTimeFromTheDownbeat) {
  ASSERT_TRUE(probe_.Ok());
  struct Case {
    const char* what;
    double bpm;
    bool hasDownbeat;
    double downbeat;
    double fps;
    double timeStart;
  };
  const Case cases[] = {
      // 120 bpm: a bar lasts 2 s; frame 10 at 20 fps falls on the downbeat.
      {"downbeat half a second in", 120.0, true, 0.5, 20.0, 0.0},
      // The host time (3.3 s ahead) does not move the bars.
      {"downbeat with a later host time", 128.0, true, 0.25, 20.0, 3.3},
      {"downbeat before the clip", 174.0, true, -1.7, 25.0, 0.0},
      // Without a downbeat the bars count from host time 0.
      {"no downbeat", 120.0, false, 0.0, 20.0, 1.5},
  };
  const int frames = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    probe_.Reset();
    kyxhost::RenderOptions options = Options(frames, c.fps);
    options.bpm = c.bpm;
    options.hasDownbeat = c.hasDownbeat;
    options.downbeat = c.downbeat;
    options.timeStart = c.timeStart;
    ASSERT_EQ(kyxhost::RunRenderCommand(options), 0);
    ASSERT_EQ(probe_->loggedFrames, frames);
    for (int f = 0; f < frames; ++f) {
      const double t = f / c.fps;
      const double expected = c.hasDownbeat ? ModelBarPhase(t, c.downbeat, c.bpm) : ModelBarPhase(c.timeStart + t, 0.0, c.bpm);
      const double off = std::fabs(probe_->frames[f].barPhase - expected);
      EXPECT_LT(std::min(off, 1.0 - off), 1e-5) << "frame " << f << ": " << probe_->frames[f].barPhase << " for " << expected;
      EXPECT_EQ(probe_->frames[f].bpm, static_cast<float>(c.bpm));
    }
  }
  // The known point: frame 10 of the first case is on the downbeat.
  probe_.Reset();
  kyxhost::RenderOptions options = Options(11, 20.0);
  options.hasDownbeat = true;
  options.downbeat = 0.5;
  ASSERT_EQ(kyxhost::RunRenderCommand(options), 0);
  EXPECT_EQ(probe_->frames[10].barPhase, 0.0f);
  EXPECT_NEAR(probe_->frames[9].barPhase, 0.975f, 1e-6);  // 1/20 s = 1/40 bar before it
}

TEST_F(ParameterRampTest, MalformedRampsAreRefusedInOneLine) {
  const std::string render = "render " + kFixture + " --size 16x16 --frames 2 --out '" + Path("out") + "' ";
  struct Case {
    const char* what;
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"times that stand still", render + "--param Gain_Level=0.5@0.2,1@0.2",
       "kyxhost: --param Gain_Level=0.5@0.2,1@0.2: the times must increase (0.2 s comes after 0.2 s)"},
      {"times that go back", render + "--param Gain_Level=0.5@0.4,1@0.2,2@1",
       "kyxhost: --param Gain_Level=0.5@0.4,1@0.2,2@1: the times must increase (0.2 s comes after 0.4 s)"},
      {"a key without @", render + "--param Gain_Level=0.5@0,1",
       "kyxhost: --param Gain_Level=0.5@0,1: \"1\" has no @TIME (a ramp is V0@T0,V1@T1,... in seconds)"},
      {"a trailing comma", render + "--param Gain_Level=0.5@0,",
       "kyxhost: --param Gain_Level=0.5@0,: \"\" has no @TIME (a ramp is V0@T0,V1@T1,... in seconds)"},
      {"a value that is not finite", render + "--param Gain_Level=nan@0,1@1",
       "kyxhost: --param Gain_Level=nan@0,1@1: \"nan\" is not a finite number"},
      {"a plain value that is not finite", render + "--param Gain_Level=inf",
       "kyxhost: --param Gain_Level=inf: \"inf\" is not a finite number"},
      {"a time that is not finite", render + "--param Gain_Level=0@0,1@inf",
       "kyxhost: --param Gain_Level=0@0,1@inf: \"inf\" is not a finite time in seconds"},
      {"a time that is no number", render + "--param Gain_Level=0@0,1@soon",
       "kyxhost: --param Gain_Level=0@0,1@soon: \"soon\" is not a finite time in seconds"},
      {"an unknown label", render + "--param Mode=Pass@0,Loud@1",
       "kyxhost: --param Mode=Pass@0,Loud@1: \"Loud\" is not a number nor one of the labels \"Pass\" \"Solid\" \"Dirty\""},
      {"a downbeat that is not finite", render + "--downbeat nan",
       "kyxhost: --downbeat must be a finite number of seconds"},
      {"a ramp outside render", "bench " + kFixture + " --size 16x16 --frames 2 --param Gain_Level=0@0,1@1",
       "kyxhost: --param Gain_Level=0@0,1@1: a value that moves over time is for render only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult run = Kyxhost(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(kyxhost_test::OwnLineList(run.err), std::vector<std::string>{c.message});
  }
}

TEST_F(ParameterRampTest, AValueOutsideTheRangeGetsANote) {
  const std::string render = "render " + kFixture + " --size 16x16 --frames 2 --out '" + Path("out") + "' ";
  struct Case {
    std::string parameters;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"--param Gain_Level=3",
       {"kyxhost: note: --param Gain_Level=3: 3 is outside its range 0 to 2; the plugin clamps it to 2"}},
      {"--param Red=-0.5",
       {"kyxhost: note: --param Red=-0.5: -0.5 is outside its range 0 to 1; the plugin clamps it to 0"}},
      {"--param Gain_Level=1@0,2.5@1,-1@2",
       {"kyxhost: note: --param Gain_Level=1@0,2.5@1,-1@2: 2.5 (at 1 s) is outside its range 0 to 2; the plugin "
        "clamps it to 2"}},
      {"--param Mode=7", {"kyxhost: note: --param Mode=7: 7 is not one of its options 0 to 2"}},
      // The ends of the range are inside it.
      {"--param Gain_Level=0@0,2@1 --param Mode=Dirty --param Red=1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    ProcessResult run = Kyxhost(render + c.parameters);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(kyxhost_test::OwnLineList(run.err), c.notes);
  }
}

}  // namespace
