// The kyxhost program, run as a separate process against the fixture plugin.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ScratchFolderTest.h"
#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/Performer.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace {

using kyxhost::Image;

using kyxhost_test::ProcessResult;

// Each test gets its own scratch folder and runs kyxhost as one command line, then checks its exit
// code, standard output and standard error.
class KyxhostCommandLine : public kyxhost_test::ScratchFolderTest {
 protected:
  KyxhostCommandLine() : ScratchFolderTest("kyxhost_cli_") {}

  // `environment` goes before the program, e.g. "KYX_FIXTURE_FAIL=17".
  ProcessResult Kyxhost(const std::string& arguments, const std::string& environment = "") const {
    // The executable path is single-quoted so that spaces in it stay one argument; the environment
    // text is placed first so that its assignments apply to this run only.
    return Run(environment + " '" KYXHOST_EXECUTABLE "' " + arguments);
  }

  std::string Dir(const char* name) const { return Path(name); }
};

// The plugin path is quoted once here, so that every command can insert it as a single argument.
const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";

TEST_F(KyxhostCommandLine, InfoShowsIdentityCapabilitiesAndTable) {
  ProcessResult run = Kyxhost("info " + kFixture);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Each piece only has to appear somewhere in the output; the order of the lines is not checked.
  for (const char* text : {"unique id: KxFx\n", "name: Kyx Fixture\n", "api version: 2.1\n", "plugin version: 1.3\n",
                           "type: effect (0)\n", "set time: yes\n", "minimum inputs: 1\n", "maximum inputs: 1\n",
                           "top-left texture orientation: no\n", "parameters: 6\n", "Gain_Level", "Gain Level",
                           "option (11)", "Pass=0, Solid=1, Dirty=2", "0..2", "Behaviour"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

TEST_F(KyxhostCommandLine, InfoThroughAnInstanceIsIdentical) {
  ProcessResult plain = Kyxhost("info " + kFixture);
  ProcessResult instance = Kyxhost("info --instance " + kFixture);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(instance.exitCode, 0) << instance.err;
  // Loading through an instance must print exactly the same report, byte for byte, as a plain
  // load.
  EXPECT_EQ(plain.out, instance.out);
}

TEST_F(KyxhostCommandLine, RenderWritesOneFramePerStepWithParameters) {
  // Three frames at 48x32 go to --out as frame_0000 to frame_0002; Mode=Solid makes the output
  // colour come from the parameters given.
  ProcessResult run = Kyxhost("render " + kFixture + " --size 48x32 --frames 3 --out '" + Dir("out") +
                    "' --param Mode=Solid --param 'Gain Level=1.5' --param Red=1 --param Green=0.5");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* name : {"frame_0000.png", "frame_0001.png", "frame_0002.png"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(run.out.find(name), std::string::npos);
    Image frame;
    std::string error;
    ASSERT_TRUE(kyxhost::ReadPng((directory_ / "out" / name).string(), &frame, &error)) << error;
    EXPECT_EQ(frame.width, 48);
    EXPECT_EQ(frame.height, 32);
    const std::uint8_t* p = frame.Pixel(10, 10);
    // Every frame must hold the same RGBA that the fixture's Solid mode makes from these parameter
    // values.
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255, 128, 191, 255}));
  }
  // --frames 3 must stop after exactly three files.
  EXPECT_FALSE(std::filesystem::exists(directory_ / "out" / "frame_0003.png"));
}

TEST_F(KyxhostCommandLine, RenderPassesThePerformerThrough) {
  // With no --input, frame 1 at 30 fps must match the performer drawn at 1/30 s and then
  // unpremultiplied.
  ProcessResult run = Kyxhost("render " + kFixture + " --size 96x54 --frames 2 --fps 30 --out '" + Dir("out") + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Image frame, expected;
  std::string error;
  ASSERT_TRUE(kyxhost::ReadPng((directory_ / "out" / "frame_0001.png").string(), &frame, &error)) << error;
  kyxhost::RenderPerformer(expected, 96, 54, 1.0 / 30.0);
  kyxhost::UnpremultiplyAlpha(expected);
  EXPECT_EQ(frame.rgba, expected.rgba);
}

TEST_F(KyxhostCommandLine, RenderLoopsADirectoryOfPngsInNameOrder) {
  std::filesystem::create_directories(directory_ / "clip");
  // The files are written b then a, so that name order and not creation order is tested; red
  // values 200 and 100 tell the two apart.
  const std::pair<const char*, std::uint8_t> pictures[] = {{"b.png", 200}, {"a.png", 100}};
  for (const auto& picture : pictures) {
    Image image(8, 6);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] = picture.second, image.rgba[i + 3] = 255;
    std::string error;
    ASSERT_TRUE(kyxhost::WritePng((directory_ / "clip" / picture.first).string(), image, &error)) << error;
  }
  // A non-PNG file in the folder must be skipped, not read as a frame.
  std::ofstream(directory_ / "clip" / "notes.txt") << "not a frame";
  ProcessResult run = Kyxhost("render " + kFixture + " --frames 3 --input '" + Dir("clip") + "' --out '" + Dir("out") + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The sorted list is a.png, b.png, and the third frame wraps back to a.png, so red goes 100,
  // 200, 100.
  const std::uint8_t expectedRed[] = {100, 200, 100};
  for (int i = 0; i < 3; ++i) {
    Image frame;
    std::string error;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", i);
    ASSERT_TRUE(kyxhost::ReadPng((directory_ / "out" / name).string(), &frame, &error)) << error;
    EXPECT_EQ(frame.width, 8);  // the input's own size
    EXPECT_EQ(frame.Pixel(3, 3)[0], expectedRed[i]) << name;
  }
}

TEST_F(KyxhostCommandLine, RenderFailuresExitWithAClearMessage) {
  struct Case {
    const char* what;
    std::string arguments;
    const char* environment;
    int exitCode;
    const char* message;
  };
  // Every case shares one size, frame count and output folder, so only the fault differs from case
  // to case.
  const std::string out = " --size 16x16 --frames 1 --out '" + Dir("out") + "'";
  // Exit code 2 covers argument and input errors, 3 a refused instantiate, 4 a refused frame and 5
  // a failed state check; each KYX_FIXTURE_FAIL value makes the fixture refuse the call its case
  // names.
  const Case cases[] = {
      {"missing plugin", "render /nonexistent/plugin.so" + out, "", 2, "cannot load plugin"},
      {"unknown parameter", "render " + kFixture + out + " --param Nope=1", "", 2, "no parameter \"Nope\""},
      {"bad option label", "render " + kFixture + out + " --param Mode=Loud", "", 2, "\"Solid\""},
      {"missing input", "render " + kFixture + out + " --input '" + Dir("none.png") + "'", "", 2, "no such input"},
      {"instantiate refused", "render " + kFixture + out, "KYX_FIXTURE_FAIL=18", 3, "failed to instantiate"},
      {"process refused", "render " + kFixture + out, "KYX_FIXTURE_FAIL=17", 4, "failed to process frame 0"},
      {"state left dirty", "render " + kFixture + out + " --check-state --param Mode=Dirty", "", 5, "blending"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult run = Kyxhost(c.arguments, c.environment);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// --check-state with the default Mode must report nothing and exit 0 over two frames.
TEST_F(KyxhostCommandLine, RenderCheckStatePassesACleanPlugin) {
  ProcessResult run = Kyxhost("render " + kFixture + " --size 16x16 --frames 2 --check-state --out '" + Dir("out") + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// Returns the number after the first line that starts with key and a space, or -1 if no line does;
// because of the space, key effect_ms does not match a line that starts effect_ms_min.
double Value(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(key + " ", 0) == 0) return std::stod(line.substr(key.size() + 1));
  return -1.0;
}

TEST_F(KyxhostCommandLine, BenchPrintsEffectAndCopyCosts) {
  ProcessResult run = Kyxhost("bench " + kFixture + " --size 32x24 --frames 6 --warmup 1");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* key : {"effect_ms", "effect_ms_min", "effect_ms_median", "effect_ms_max", "copy_ms", "copy_ms_median"})
    EXPECT_GE(Value(run.out, key), 0.0) << key << "\n" << run.out;
  EXPECT_LE(Value(run.out, "effect_ms_min"), Value(run.out, "effect_ms_max"));
  EXPECT_NE(run.out.find("size 32x24"), std::string::npos);
  // Without --pass-times or --pass-detail, no pass lines may appear.
  EXPECT_EQ(run.out.find("passes ms:"), std::string::npos);
  EXPECT_EQ(run.out.find("pass_mask_ms"), std::string::npos);
  // Process CPU time per frame beside the wall time of each.
  EXPECT_GT(Value(run.out, "effect_cpu_ms"), 0.0) << run.out;
  EXPECT_GT(Value(run.out, "copy_cpu_ms"), 0.0) << run.out;
}

TEST_F(KyxhostCommandLine, BenchReportsThePluginsLastPassTimes) {
  // The fixture writes a pass-time line every 5 processed frames when
  // FX_PASS_TIMES is set at load; 3 warm-up + 12 timed frames end on frame 15.
  ProcessResult run = Kyxhost("bench " + kFixture + " --size 16x16 --frames 12 --warmup 3 --pass-times");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The reported line is the fixture's latest, written on frame 15, and only its main entry is
  // non-zero, at 15.000.
  EXPECT_NE(run.out.find("passes ms: stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 15.000 blit 0.000 "
                         "debris 0.000\n"),
            std::string::npos)
      << run.out;
  // kyxhost must take in the plugin's pass lines and must not let them reach its own stderr.
  EXPECT_EQ(run.err.find("passes ms:"), std::string::npos) << "captured lines must not leak: " << run.err;
}

TEST_F(KyxhostCommandLine, BenchPassDetailAddsOneLinePerPassToTheStageReport) {
  // The fixture writes both lines every 5 processed frames when their
  // switches are set at load; 3 warm-up + 12 timed frames end on frame 15.
  ProcessResult run = Kyxhost("bench " + kFixture + " --size 16x16 --frames 12 --warmup 3 --pass-detail");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("passes ms: stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 15.000 blit 0.000 "
                         "debris 0.000\n"),
            std::string::npos)
      << run.out;
  const char* const passes[] = {"mask", "blur_h", "blur_v", "field_stabiliser", "motion", "physics_prep",
                                "physics", "inertia", "simulation", "atlas", "reach_list", "composite"};
  std::string lines;
  // Builds the expected block in pass order: every pass at 0.000 except physics, index 6, at
  // 15.000.
  for (const char* pass : passes) lines += std::string("pass_") + pass + "_ms " + (pass == passes[6] ? "15" : "0") + ".000\n";
  EXPECT_NE(run.out.find(lines), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("pass detail ms:"), std::string::npos) << "captured lines must not leak: " << run.err;
}

// The fixture's Gain_Level and Red in each frame it processed, in order, from
// the lines KYX_FIXTURE_FRAME_LOG makes it write.
std::vector<std::pair<double, double>> LoggedGainAndRed(const std::string& err) {
  std::vector<std::pair<double, double>> frames;
  std::istringstream lines(err);
  std::string line;
  // Finds " name=" in the current line and parses the number after it, or gives -1 when the name
  // is absent.
  auto valueOf = [&line](const std::string& name) {
    const std::size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1.0 : std::stod(line.substr(at + name.size() + 2));
  };
  while (std::getline(lines, line))
    if (line.rfind("fixture frame ", 0) == 0) frames.emplace_back(valueOf("Gain_Level"), valueOf("Red"));
  return frames;
}

TEST_F(KyxhostCommandLine, BenchVersusTimesTheSettingsAgainstTheEffectInAlternatingRounds) {
  // The effect side runs with Gain_Level 0.5, the versus side with Gain_Level 1.5 and Red 1, and
  // the frame log makes the fixture write each frame's values to stderr.
  ProcessResult run = Kyxhost("bench " + kFixture +
                                  " --size 8x8 --frames 5 --warmup 1 --rounds 2 --param Gain_Level=0.5"
                                  " --versus Gain_Level=1.5 --versus Red=1",
                              "KYX_FIXTURE_FRAME_LOG=1");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* key : {"instantiate_ms", "effect_ms", "effect_ms_median", "versus_ms", "versus_ms_min",
                          "versus_ms_median", "versus_ms_max", "versus_over_effect", "versus_over_effect_round_median",
                          "copy_ms"})
    EXPECT_GE(Value(run.out, key), 0.0) << key << "\n" << run.out;
  EXPECT_GT(Value(run.out, "instantiate_ms"), 0.0) << run.out;
  EXPECT_LE(Value(run.out, "versus_ms_min"), Value(run.out, "versus_ms_max"));
  EXPECT_EQ(Value(run.out, "rounds"), 2.0) << run.out;

  // Runs of frames with the same values: the warm-up and each round's effect
  // frames with the values as set (the --param one, Red's default), each
  // round's versus frames with both --versus values. The 5 timed frames of a
  // side split 3 + 2 over the rounds; every switch is followed by the same
  // number of untimed settling frames.
  const std::pair<double, double> asSet{0.5, 0.25}, versus{1.5, 1.0};
  std::vector<std::pair<std::pair<double, double>, int>> runs;
  for (const auto& frame : LoggedGainAndRed(run.err)) {
    // Merges consecutive frames that have equal values into runs, each with a count.
    if (runs.empty() || runs.back().first != frame) runs.push_back({frame, 0});
    ++runs.back().second;
  }
  // Two alternating rounds must give exactly four runs: effect, versus, effect, versus.
  ASSERT_EQ(runs.size(), 4u) << run.err;
  // The last run is round two's versus side, with 2 timed frames, so its count minus 2 is the
  // settling length; e.g. a count of 4 means 2 settling frames.
  const int settle = runs[3].second - 2;
  EXPECT_GE(settle, 0);
  const std::vector<std::pair<std::pair<double, double>, int>> expected = {
      {asSet, 1 + settle + 3}, {versus, settle + 3}, {asSet, settle + 2}, {versus, settle + 2}};
  EXPECT_EQ(runs, expected) << run.err;
}

TEST_F(KyxhostCommandLine, BenchVersusRefusesWhatItCannotTime) {
  struct Case {
    const char* what;
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"unknown parameter", " --versus Nope=1", "no parameter \"Nope\""},
      {"unknown option label", " --versus Mode=Loud", "\"Solid\""},
      {"no rounds", " --versus Red=1 --rounds 0", "--rounds must be > 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Bad --versus input must fail with exit code 2 before any timing, so no effect_ms line may be
    // printed.
    ProcessResult run = Kyxhost("bench " + kFixture + " --size 8x8 --frames 2 --warmup 0" + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("effect_ms"), std::string::npos) << "nothing timed: " << run.out;
  }
}

TEST_F(KyxhostCommandLine, BenchWithoutSizeIsAUsageError) {
  // Only a non-zero exit is required, along with an error message that names --size.
  ProcessResult run = Kyxhost("bench " + kFixture);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("--size"), std::string::npos) << run.err;
}

}  // namespace
