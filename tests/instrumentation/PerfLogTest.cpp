// The performance log of one effect object, on an injected monotonic clock:
// switch (FX_PERF or perf_on), folder choice, 3 s checks, 5 s windows and
// the written line.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "GlScratch.h"
#include "ScratchEnvironment.h"
#include "ffgl/FFGLPluginInfo.h"
#include "instrumentation/PerfLog.h"
#include "instrumentation/TestHooks.h"

namespace {

namespace fs = std::filesystem;

// Registered at static initialisation, so every line carries this name, padded in the field that
// kLinePrefix matches.
const CFFGLPluginInfo kRegistered(nullptr, "Q7ZP", "Kyx Moonpearl", 2, 1, 1, 0, 0, "", "");

double g_now = 0.0;
// The injected monotonic clock: tests move g_now, and PerfLog reads it once SetMonotonicSource
// installs this function.
double FakeNow() { return g_now; }

constexpr double kStart = 1000.0;
// Render call k of a steady 60 per second run; exact for every k used here.
double At(int k) { return kStart + k / 60.0; }

// Time stamp and name; the rest of a line is checked field by field.
const char* const kLinePrefix = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}  Kyx Moonpearl     )";
// GPU times vary from run to run, so only their format is checked.
const char* const kGpuMeasured = R"(gpu +\d+\.\d\d ms \(max +\d+\.\d\d\))";

// All unset in SetUp, so only HOME (pointed into the scratch folder) yields a candidate unless a
// test sets more.
const char* const kSources[] = {"XDG_DOCUMENTS_DIR", "OneDrive", "USERPROFILE", "PUBLIC", "FX_PERF"};

class PerfLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    gl_ = kyxtest::GlScratch::Create(&error);
    ASSERT_TRUE(gl_) << error;
    root_ = std::make_unique<kyxtest::ScratchDir>("kyx-perf");
    env_ = std::make_unique<kyxtest::EnvironmentGuard>();
    for (const char* name : kSources) env_->Unset(name);
    env_->Set("HOME", root_->Sub("home"));
    fs::create_directories(root_->Sub("home"));
    // Clears the process-wide folder list and scan result, so this test's HOME is the one looked
    // up.
    kyx::testhooks::ResetPerfProcessState();
    kyx::testhooks::SetMonotonicSource(&FakeNow);
    g_now = kStart;
    // Drains leftover GL errors, so TearDown's check sees only errors raised by the log's queries.
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    if (gl_) EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    kyx::testhooks::SetMonotonicSource(nullptr);
    env_.reset();
    kyx::testhooks::ResetPerfProcessState();
  }

  // The KyxFX folder of the documents folder (HOME) or of an environment
  // folder, with its trailing separator; made on disk when `make` is set.
  std::string HomeFolder(bool make = true) { return Folder(root_->Sub("home") + "/Documents/KyxFX/", make); }
  // Points the variable at a scratch base that exists, so it yields a candidate; the KyxFX folder
  // below it is created only when make is set.
  std::string EnvFolder(const std::string& variable, bool make = true) {
    const std::string base = root_->Sub(variable);
    fs::create_directories(base);
    env_->Set(variable, base);
    return Folder(base + "/Documents/KyxFX/", make);
  }
  static std::string Folder(const std::string& path, bool make) {
    if (make) fs::create_directories(path);
    return path;
  }

  // One render call from `begin` to `end` on the injected clock, with GPU
  // work in between; the GPU is drained so the next call can read its times.
  void Frame(kyx::PerfLog& log, double begin, double end, int width = 640, int height = 360,
             float scale = 1.0f) {
    // The clock reads begin at BeginPerfFrame and end at EndPerfFrame, so end - begin is the CPU
    // time recorded for the call.
    g_now = begin;
    log.BeginPerfFrame();
    gl_->Work();
    g_now = end;
    log.EndPerfFrame(width, height, scale);
    // glFinish completes this call's GPU queries, so the next frame can read them without waiting.
    glFinish();
  }

  // Render calls first..last of a steady 60 per second run, each taking no time.
  void Run(kyx::PerfLog& log, int first, int last) {
    // Begin equals end, so each call records zero CPU time, and the window length comes only from
    // At's spacing.
    for (int k = first; k <= last; ++k) Frame(log, At(k), At(k));
  }

  static std::vector<std::string> Lines(const std::string& folder) { return kyxtest::ReadLines(folder + "perf.log"); }

  static bool Matches(const std::string& line, const std::string& pattern) {
    return std::regex_match(line, std::regex(pattern));
  }

  std::unique_ptr<kyxtest::GlScratch> gl_;
  std::unique_ptr<kyxtest::ScratchDir> root_;
  std::unique_ptr<kyxtest::EnvironmentGuard> env_;
};

TEST_F(PerfLogTest, FxPerfAloneLogsToTheFirstCandidateAfterFiveSeconds) {
  env_->Set("FX_PERF", "");
  const std::string home = HomeFolder();
  const std::string pub = EnvFolder("PUBLIC");
  kyx::PerfLog log;
  // Not active until a frame has run, even with FX_PERF set.
  EXPECT_FALSE(log.Active());
  // Calls 0..299 end at 4.983 s, short of the 5 s window, so no line is written yet.
  Run(log, 0, 299);
  EXPECT_TRUE(log.Active());
  EXPECT_FALSE(fs::exists(home + "perf.log"));
  Run(log, 300, 300);
  const std::vector<std::string> lines = Lines(home);
  ASSERT_EQ(lines.size(), 1u);
  // The switching-on call opens the window and counts: 301 calls in 5 s.
  EXPECT_TRUE(Matches(lines[0], std::string(kLinePrefix) + R"(  640x360   scale 100%   60\.2 fps  )" +
                                    kGpuMeasured + R"(  cpu  0\.00 ms \(max  0\.00\))"))
      << lines[0];
  EXPECT_EQ(kyxtest::ReadAll(home + "perf.log").back(), '\n');
  // Only the first candidate receives the log, even though PUBLIC's folder exists as well.
  EXPECT_FALSE(fs::exists(pub + "perf.log"));
}

TEST_F(PerfLogTest, SteadySixtyCallsPerSecondReadSixtyFps) {
  env_->Set("FX_PERF", "1");
  const std::string home = HomeFolder();
  kyx::PerfLog log;
  Run(log, 0, 600);
  const std::vector<std::string> lines = Lines(home);
  ASSERT_EQ(lines.size(), 2u);
  // The second window opened when the first line was written: 300 calls, 5.0 s.
  EXPECT_TRUE(Matches(lines[1], std::string(kLinePrefix) + R"(  640x360   scale 100%   60\.0 fps  .*)")) << lines[1];
}

TEST_F(PerfLogTest, LineShowsTheWritingCallsSizeAndScaleAndCpuTimes) {
  env_->Set("FX_PERF", "");
  const std::string home = HomeFolder();
  kyx::PerfLog log;
  // Every call takes 2 ms except call 10, which takes 8 ms and becomes the CPU maximum.
  for (int k = 0; k < 300; ++k) Frame(log, At(k), At(k) + (k == 10 ? 0.008 : 0.002));
  // The closing call reports a different size and scale, and the line shows this call's values.
  Frame(log, At(300), At(300) + 0.002, 1920, 1080, 0.5f);
  const std::vector<std::string> lines = Lines(home);
  ASSERT_EQ(lines.size(), 1u);
  // (300 × 2 ms + 8 ms) / 301 calls; 301 calls in 5.002 s.
  EXPECT_TRUE(Matches(lines[0], std::string(kLinePrefix) + R"( 1920x1080  scale  50%   60\.2 fps  )" + kGpuMeasured +
                                    R"(  cpu  2\.02 ms \(max  8\.00\))"))
      << lines[0];
}

TEST_F(PerfLogTest, WindowWithoutGpuSampleShowsMinusOne) {
  // A single call spanning the whole window: its GPU times are only read by
  // the next call, after the line.
  env_->Set("FX_PERF", "");
  const std::string home = HomeFolder();
  kyx::PerfLog log;
  Frame(log, kStart, kStart + 5.0, 800, 600, 1.0f);
  const std::vector<std::string> lines = Lines(home);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Matches(lines[0], std::string(kLinePrefix) +
                                    R"(  800x600   scale 100%    0\.2 fps  gpu  -1\.00 ms \(max   0\.00\)  )"
                                    R"(cpu 5000\.00 ms \(max 5000\.00\))"))
      << lines[0];
}

struct SwitchCase {
  const char* what;
  bool fxPerf;
  std::vector<const char*> markerIn;  // "HOME" or an environment variable
  // True when perf_on is created as a directory rather than as a file.
  bool markerIsFolder;
  const char* expected;  // where perf.log goes; null: nowhere
};

TEST_F(PerfLogTest, FirstCandidateHoldingPerfOnReceivesTheLog) {
  const SwitchCase cases[] = {
      {"only PUBLIC has it", false, {"PUBLIC"}, false, "PUBLIC"},
      {"USERPROFILE comes before PUBLIC", false, {"PUBLIC", "USERPROFILE"}, false, "USERPROFILE"},
      {"documents folder comes first", false, {"OneDrive", "HOME"}, false, "HOME"},
      {"a folder named perf_on counts", false, {"OneDrive"}, true, "OneDrive"},
      {"perf_on directs FX_PERF away from the first candidate", true, {"PUBLIC"}, false, "PUBLIC"},
      {"no switch, no log", false, {}, false, nullptr},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own scratch folder and environment guard, so markers and variables are
    // gone before the next case.
    kyxtest::ScratchDir caseRoot("kyx-perf-case");
    kyxtest::EnvironmentGuard caseEnv;
    caseEnv.Set("HOME", caseRoot.Sub("home"));
    std::map<std::string, std::string> folders;
    // All four KyxFX folders exist, so only the perf_on marker decides which of them gets the log.
    folders["HOME"] = Folder(caseRoot.Sub("home") + "/Documents/KyxFX/", true);
    for (const char* variable : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
      caseEnv.Set(variable, caseRoot.Sub(variable));
      folders[variable] = Folder(caseRoot.Sub(variable) + "/Documents/KyxFX/", true);
    }
    if (c.fxPerf) caseEnv.Set("FX_PERF", "yes");
    for (const char* where : c.markerIn) {
      if (c.markerIsFolder) {
        fs::create_directory(folders[where] + "perf_on");
      } else {
        kyxtest::Touch(folders[where] + "perf_on");
      }
    }
    // Reset after the markers are placed, so the shared scan looks at this case's folders.
    kyx::testhooks::ResetPerfProcessState();

    kyx::PerfLog log;
    // 301 calls reach the 5 s mark, so an active log has written exactly one line.
    Run(log, 0, 300);
    EXPECT_EQ(log.Active(), c.expected != nullptr);
    for (const auto& [where, folder] : folders) {
      // Every folder other than the expected one must stay without a log.
      const bool expected = c.expected && where == c.expected;
      EXPECT_EQ(Lines(folder).size(), expected ? 1u : 0u) << where;
    }
  }
}

TEST_F(PerfLogTest, RemovingPerfOnStopsAtTheNextCheckAndRecreatingStartsAFreshWindow) {
  const std::string home = HomeFolder();
  kyxtest::Touch(home + "perf_on");
  kyx::PerfLog log;
  Run(log, 0, 60);
  EXPECT_TRUE(log.Active());
  fs::remove(home + "perf_on");
  // Calls up to 179 stay inside 3 s of the check at call 0, so the removal is not seen yet.
  Run(log, 61, 179);
  EXPECT_TRUE(log.Active()) << "still inside the 3 s check interval";
  Run(log, 180, 180);
  EXPECT_FALSE(log.Active()) << "the check at 3 s sees the file gone";
  Run(log, 181, 300);
  // Logging stopped before the 5 s mark, so the partial window is never written.
  EXPECT_FALSE(fs::exists(home + "perf.log")) << "the unfinished window is dropped";

  kyxtest::Touch(home + "perf_on");
  // Checks fall every 3 s from the first, so the next one is at call 360 (6 s); until then the log
  // stays off.
  Run(log, 301, 359);
  EXPECT_FALSE(log.Active()) << "the file is seen at the next check, 6 s";
  // The fresh window opens at call 360 and closes at call 660, 5 s later: 301 calls, or 60.2 fps.
  Run(log, 360, 659);
  EXPECT_TRUE(log.Active());
  EXPECT_FALSE(fs::exists(home + "perf.log"));
  Run(log, 660, 660);
  const std::vector<std::string> lines = Lines(home);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Matches(lines[0], std::string(kLinePrefix) + R"(  640x360   scale 100%   60\.2 fps  .*)")) << lines[0];
}

TEST_F(PerfLogTest, MissingFolderLosesTheLineAndIsNotCreated) {
  env_->Set("FX_PERF", "");
  // Returns the path without creating it, so the log has nowhere to write.
  const std::string home = HomeFolder(false);
  kyx::PerfLog log;
  Run(log, 0, 300);
  EXPECT_TRUE(log.Active());
  // The log does not create the folders it writes into.
  EXPECT_FALSE(fs::exists(root_->Sub("home") + "/Documents"));
  fs::create_directories(home);
  // Calls 301..600 form the second window, whose line is written now that the folder exists.
  Run(log, 301, 600);
  const std::vector<std::string> lines = Lines(home);
  ASSERT_EQ(lines.size(), 1u);
  // The lost line still closed its window at 5 s.
  EXPECT_TRUE(Matches(lines[0], std::string(kLinePrefix) + R"(  640x360   scale 100%   60\.0 fps  .*)")) << lines[0];
}

TEST_F(PerfLogTest, ObjectsShareOneScanEveryThreeSeconds) {
  const std::string home = HomeFolder();
  kyxtest::Touch(home + "perf_on");
  kyx::PerfLog first;
  kyx::PerfLog second;
  // first scans at call 0 and sees perf_on.
  Run(first, 0, 0);
  fs::remove(home + "perf_on");
  // Until the next scan at 3 s a new object adopts the last result.
  Frame(second, At(120), At(120));
  EXPECT_TRUE(second.Active());
  // At 3 s first's check is due; the fresh scan finds the marker gone.
  Frame(first, At(180), At(180));
  EXPECT_FALSE(first.Active());
  Frame(second, At(299), At(299));
  EXPECT_TRUE(second.Active()) << "second's own check is due at 5 s";
  // At 5 s, second's check picks up the result without the marker.
  Frame(second, At(300), At(300));
  EXPECT_FALSE(second.Active());
}

TEST_F(PerfLogTest, ClockGoingBackMoreThanTenSecondsForcesAScan) {
  struct Case {
    const char* what;
    double secondStart;
    bool secondActive;
  };
  // A clock far behind the last scan cannot wait out the 3 s interval, so the second object scans
  // again and sees the marker removed. A 5 s step back keeps the earlier result.
  const Case cases[] = {
      {"8 s back: the last scan stands", kStart - 5.0, true},
      {"100 s back: scanned again", kStart - 100.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scan result is shared by all objects, so each case starts from a cleared state.
    kyx::testhooks::ResetPerfProcessState();
    const std::string home = HomeFolder();
    kyxtest::Touch(home + "perf_on");
    kyx::PerfLog first;
    Frame(first, kStart, kStart);
    fs::remove(home + "perf_on");
    kyx::PerfLog second;
    Frame(second, c.secondStart, c.secondStart);
    EXPECT_EQ(second.Active(), c.secondActive);
  }
}

TEST_F(PerfLogTest, ReleasingGlKeepsTheWindowAndRemakesQueries) {
  env_->Set("FX_PERF", "");
  const std::string home = HomeFolder();
  kyx::PerfLog log;
  Run(log, 0, 150);
  // Releasing GL mid-window keeps the window's counts, and later frames create new queries, so the
  // line still has a measured GPU figure.
  log.ReleaseGL();
  EXPECT_TRUE(log.Active());
  Run(log, 151, 300);
  const std::vector<std::string> lines = Lines(home);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Matches(lines[0], std::string(kLinePrefix) + R"(  640x360   scale 100%   60\.2 fps  )" + kGpuMeasured + ".*"))
      << lines[0];
  // Releases the queries made since the first release while the scratch context still exists.
  log.ReleaseGL();
}

}  // namespace
