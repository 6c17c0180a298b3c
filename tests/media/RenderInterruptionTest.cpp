// A bake that is interrupted (Ctrl-C, kill, a closed terminal) or runs into
// a file-size limit stops, says so and leaves nothing in the output folder:
// no clip, no hidden part file, no frames.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/media/MediaTestDirectory.h"
#include "tests/media/SignalledRun.h"
#include "tools/kyxhost/lib/Interruptions.h"

namespace {

namespace fs = std::filesystem;
using kyxhost_test::ProcessResult;

using kyxhost_test::OwnLines;

const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";

class RenderInterruptionTest : public kyxhost_test::MediaTest {
 protected:
  std::vector<fs::path> OutputEntries() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(directory_ / "out")) entries.push_back(entry.path());
    return entries;
  }

  // Whether frames are being written: a hidden part file past the first
  // 32 KiB the muxer holds back, or a second frame begun (so the first is
  // finished).
  bool BakeUnderWay() const {
    std::error_code ec;
    int frames = 0;
    for (fs::recursive_directory_iterator entry(directory_ / "out", ec), end; !ec && entry != end;
         entry.increment(ec)) {
      if (!entry->is_regular_file(ec)) continue;
      if (entry->path().extension() == ".part" && entry->file_size(ec) >= 32768) return true;
      if (entry->path().extension() == ".png" && ++frames > 1) return true;
    }
    return false;
  }

  // Starts kyxhost with `arguments`, sends `signal` once frames are being
  // written, and returns how it ended.
  ProcessResult InterruptBake(const std::vector<std::string>& arguments, int signal) const {
    kyxhost_test::SignalledRun run;
    run.arguments = arguments;
    run.out = Path("stdout.txt");
    run.err = Path("stderr.txt");
    run.signal = signal;
    bool underWay = false;
    ProcessResult result = kyxhost_test::RunUntilSignalled(run, [&] { return underWay = BakeUnderWay(); });
    EXPECT_TRUE(underWay) << "no frames were written within a minute";
    return result;
  }
};

TEST_F(RenderInterruptionTest, ASignalStopsTheBakeAndLeavesNothing) {
  struct Case {
    const char* name;
    int signal;
    int exitCode;
    const char* out;
  };
  const Case cases[] = {
      {"Ctrl-C, clip", SIGINT, 130, "out/a.mov"},
      {"terminate, clip", SIGTERM, 143, "out/a.mkv"},
      {"hang-up, clip", SIGHUP, 129, "out/a.mov"},
      {"Ctrl-C, frames", SIGINT, 130, "out/frames"},
      {"terminate, frames in a folder it made", SIGTERM, 143, "out/new/frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult run = InterruptBake(
        {"render", KYXHOST_FIXTURE_PLUGIN, "--size", "64x64", "--frames", "100000", "--out", Path(c.out)}, c.signal);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::smatch counted;
    const std::string own = OwnLines(run.err);
    ASSERT_TRUE(std::regex_match(own, counted,
                                  std::regex("kyxhost: interrupted after ([0-9]+) of 100000 frames; nothing written\n")))
        << run.err;
    EXPECT_GT(std::stoi(counted[1]), 0);
    EXPECT_EQ(OutputEntries(), std::vector<fs::path>{});
  }
}

// An impatient second Ctrl-C ends the process at once, as the signal would,
// but the clip's part file goes first. Two signals sent from outside may
// merge into one, so the child raises them itself.
TEST_F(RenderInterruptionTest, ASecondRequestEndsAtOnceWithoutThePartFile) {
  const std::string part = Path(".a.mov.part");
  { std::ofstream(part) << "begun"; }
  ASSERT_TRUE(fs::exists(part));
  const pid_t child = fork();
  if (child == 0) {
    kyxhost::CatchInterruptions();
    kyxhost::RemoveOnForcedExit(part);
    raise(SIGINT);
    if (kyxhost::InterruptionExitStatus() != 130 || !fs::exists(part)) _exit(3);
    raise(SIGINT);
    _exit(4);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_FALSE(fs::exists(part));
}

TEST_F(RenderInterruptionTest, AFileSizeLimitIsReportedLikeAFullDisk) {
  struct Case {
    const char* name;
    std::string arguments;
    const char* limit;
    std::string message;
  };
  const Case cases[] = {
      // No shell trap: kyxhost itself keeps the limit from ending it.
      {"clip", "--size 64x64 --frames 500 --out " + Quoted("out/a.mov"), "ulimit -f 64;",
       "kyxhost: cannot write " + Path("out/a.mov") + ": File too large\n"},
      {"frames", "--size 128x128 --frames 3 --out " + Quoted("out/frames"), "ulimit -f 1;",
       "kyxhost: cannot write " + Path("out/frames/frame_0000.png") + ": File too large\n"},
      {"one PNG file", "--size 128x128 --frames 1 --out " + Quoted("out/still.png"), "ulimit -f 1;",
       "kyxhost: cannot write " + Path("out/still.png") + ": File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult run = Kyxhost("render " + kFixture + " " + c.arguments, c.limit);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(OwnLines(run.err), c.message);
    EXPECT_EQ(OutputEntries(), std::vector<fs::path>{});
  }
}

}  // namespace

namespace {

// A bake killed outright cannot clean up: its hidden part file stays until
// the next bake into the folder, which removes part files whose process is
// gone, named exactly as kyxhost names them, and nothing else.
TEST_F(RenderInterruptionTest, AKilledBakesPartFileGoesWithTheNextBake) {
  ProcessResult killed = InterruptBake(
      {"render", KYXHOST_FIXTURE_PLUGIN, "--size", "64x64", "--frames", "100000", "--out", Path("out/a.mov")}, SIGKILL);
  EXPECT_EQ(killed.exitCode, -1);
  const std::vector<fs::path> left = OutputEntries();
  ASSERT_EQ(left.size(), 1u);
  const std::string leftName = left[0].filename().string();
  EXPECT_TRUE(std::regex_match(leftName, std::regex("\\.a\\.mov\\.kyxhost-[1-9][0-9]*\\.part"))) << leftName;

  const int goneId = kyxhost_test::GoneProcessId();
  ASSERT_GT(goneId, 0);
  const std::string gone = std::to_string(goneId), alive = std::to_string(getpid());
  const std::vector<std::string> stale = {".d.mkv.kyxhost-" + gone + ".part", ".e.MP4.kyxhost-" + gone + ".part",
                                          ".f.png.kyxhost-" + gone + ".part"};
  const std::vector<std::string> kept = {
      ".b.mov.kyxhost-" + alive + ".part",        // its process still runs
      "b.mov.kyxhost-" + gone + ".part",          // not hidden
      ".b.mov.kyxhost-" + gone + ".part.keep",    // more after the name
      ".b.txt.kyxhost-" + gone + ".part",         // not a name kyxhost bakes
      ".b.mov.kyxhost-0" + gone + ".part",        // not a number kyxhost writes
      ".b.mov.kyxhost-" + gone + "x.part",
      ".b.mov.kyxhost-.part",
      ".mov.kyxhost-" + gone + ".part",           // no name before the extension
  };
  for (const std::string& name : stale) std::ofstream(directory_ / "out" / name) << "begun";
  for (const std::string& name : kept) std::ofstream(directory_ / "out" / name) << "someone else's";
  fs::create_directories(directory_ / "out" / (".c.mov.kyxhost-" + gone + ".part"));  // a folder

  ProcessResult next =
      Kyxhost("render " + kFixture + " --size 8x8 --frames 1 --out " + Quoted("out/next.mov"));
  ASSERT_EQ(next.exitCode, 0) << next.err;
  std::vector<std::string> notes = kyxhost_test::OwnLineList(next.err), expected;
  for (const std::string& name : std::vector<std::string>{leftName, stale[0], stale[1], stale[2]})
    expected.push_back("kyxhost: note: removed " + name + ", left by a bake that was ended before it could clean up");
  std::sort(notes.begin(), notes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(notes, expected);
  std::vector<std::string> names;
  for (const fs::path& entry : OutputEntries()) names.push_back(entry.filename().string());
  std::vector<std::string> remaining = kept;
  remaining.push_back(".c.mov.kyxhost-" + gone + ".part");
  remaining.push_back("next.mov");
  std::sort(names.begin(), names.end());
  std::sort(remaining.begin(), remaining.end());
  EXPECT_EQ(names, remaining);

  // A single PNG frame clears them too.
  std::ofstream(directory_ / "out" / stale[2]) << "begun";
  ProcessResult still = Kyxhost("render " + kFixture + " --size 8x8 --frames 1 --out " + Quoted("out/still.png"));
  ASSERT_EQ(still.exitCode, 0) << still.err;
  EXPECT_FALSE(fs::exists(directory_ / "out" / stale[2]));
}

}  // namespace

namespace {

// The same for PNG frames: their hidden folder inside the output folder goes
// when its process is gone and it holds frames only.
TEST_F(RenderInterruptionTest, AKilledBakesFramesGoWithTheNextBakeIntoTheFolder) {
  ProcessResult killed = InterruptBake(
      {"render", KYXHOST_FIXTURE_PLUGIN, "--size", "64x64", "--frames", "100000", "--out", Path("out/frames")}, SIGKILL);
  EXPECT_EQ(killed.exitCode, -1);
  std::vector<std::string> hidden;
  for (const auto& entry : fs::directory_iterator(directory_ / "out" / "frames"))
    hidden.push_back(entry.path().filename().string());
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_TRUE(std::regex_match(hidden[0], std::regex("\\.kyxhost-[1-9][0-9]*-0\\.part"))) << hidden[0];

  const int goneId = kyxhost_test::GoneProcessId();
  ASSERT_GT(goneId, 0);
  const std::string gone = std::to_string(goneId), alive = std::to_string(getpid());
  const fs::path folder = directory_ / "out" / "frames";
  const std::vector<std::string> kept = {".kyxhost-" + alive + "-0.part", ".kyxhost-" + gone + "-1.part",
                                         ".kyxhost-" + gone + "-01.part"};
  for (const std::string& name : kept) {
    fs::create_directories(folder / name);
    std::ofstream(folder / name / "frame_0000.png") << "frame";
  }
  std::ofstream(folder / kept[1] / "notes.txt") << "not a frame";

  ProcessResult next = Kyxhost("render " + kFixture + " --size 8x8 --frames 1 --out " + Quoted("out/frames"));
  ASSERT_EQ(next.exitCode, 0) << next.err;
  const std::string own = OwnLines(next.err);
  EXPECT_TRUE(std::regex_match(own, std::regex("kyxhost: note: removed " + Path("out/frames/") + "\\" + hidden[0] +
                                                " \\([1-9][0-9]* frames\\), left by a bake that was ended before it "
                                                "could clean up\n")))
      << own;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::vector<std::string> expected = kept;
  expected.push_back("frame_0000.png");
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

}  // namespace
