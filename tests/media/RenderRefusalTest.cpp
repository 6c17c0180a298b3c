// `kyxhost render` refuses, before writing anything, an --out that is its
// input by any path (symbolic and hard links too), a folder of PNG frames
// that would replace input files, a video file it cannot make, and a
// command line it cannot use; every refusal exits 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/media/MediaTestDirectory.h"
#include "tests/media/TestClip.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace {

namespace fs = std::filesystem;
using kyxhost_test::ProcessResult;

const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";

class RenderRefusalTest : public kyxhost_test::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    kyxhost_test::ClipRecipe recipe;
    recipe.width = 32;
    recipe.height = 16;
    recipe.frames = 3;
    recipe.audio = false;
    std::string error;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("clip.mov"), recipe, &error)) << error;
    fs::create_symlink("clip.mov", directory_ / "link.mov");
    fs::create_hard_link(directory_ / "clip.mov", directory_ / "hard.mov");
    fs::create_directories(directory_ / "pngs");
    const kyxhost::Image picture = kyxhost_test::TestPicture(recipe, 1);
    for (const char* name : {"pngs/frame_0000.png", "pngs/frame_0001.png", "pngs/logo.png"})
      ASSERT_TRUE(kyxhost::WritePng(Path(name), picture, &error)) << error;
    fs::create_directory_symlink("pngs", directory_ / "pnglink");
  }

  // Every file below the scratch folder with its contents, the captured
  // output of the runs left out.
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
      const std::string name = fs::relative(entry.path(), directory_).string();
      if (name == "stdout.txt" || name == "stderr.txt") continue;
      contents[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                       : entry.is_regular_file() ? kyxhost_test::ReadText(entry.path())
                                                 : "folder";
    }
    return contents;
  }
};

TEST_F(RenderRefusalTest, RefusalsExitTwoAndTouchNothing) {
  struct Case {
    const char* name;
    std::string arguments;
    std::string message;  // a line of standard error
  };
  const std::string exe = " " + kFixture;
  const std::string sameFile = "; kyxhost never writes over its input: choose another --out\n";
  const Case cases[] = {
      {"the input's own path", exe + " --input " + Quoted("clip.mov") + " --out " + Quoted("clip.mov"),
       "kyxhost: --out " + Path("clip.mov") + " is the input file " + Path("clip.mov") + sameFile},
      {"another spelling", exe + " --input " + Quoted("clip.mov") + " --out " + Quoted("out/../clip.mov"),
       "kyxhost: --out " + Path("out/../clip.mov") + " is the input file " + Path("clip.mov") + sameFile},
      {"a relative and an absolute path",
       exe + " --input clip.mov --out " + Quoted("clip.mov"),
       "kyxhost: --out " + Path("clip.mov") + " is the input file clip.mov" + sameFile},
      {"the input through a symbolic link", exe + " --input " + Quoted("link.mov") + " --out " + Quoted("clip.mov"),
       "kyxhost: --out " + Path("clip.mov") + " is the input file " + Path("link.mov") + sameFile},
      {"a symbolic link to the input", exe + " --input " + Quoted("clip.mov") + " --out " + Quoted("link.mov"),
       "kyxhost: --out " + Path("link.mov") + " is the input file " + Path("clip.mov") + sameFile},
      {"a hard link to the input", exe + " --input " + Quoted("clip.mov") + " --out " + Quoted("hard.mov"),
       "kyxhost: --out " + Path("hard.mov") + " is the input file " + Path("clip.mov") + sameFile},
      {"the input folder", exe + " --input " + Quoted("pngs") + " --out " + Quoted("pngs"),
       "kyxhost: --out " + Path("pngs") + " is the input folder " + Path("pngs") + sameFile},
      {"the input folder through a link", exe + " --input " + Quoted("pnglink") + " --out " + Quoted("pngs/"),
       "kyxhost: --out " + Path("pngs/") + " is the input folder " + Path("pnglink") + sameFile},
      {"frames over the input PNG", exe + " --input " + Quoted("pngs/frame_0001.png") + " --out " + Quoted("pngs"),
       "kyxhost: --out " + Path("pngs") + " would write frames over the input " + Path("pngs/frame_0001.png") +
           sameFile},
      {"frames over the input PNG, found through a link",
       exe + " --input " + Quoted("pngs/frame_0000.png") + " --out " + Quoted("pnglink"),
       "kyxhost: --out " + Path("pnglink") + " would write frames over the input " + Path("pngs/frame_0000.png") +
           sameFile},
      {"an .avi", exe + " --input " + Quoted("clip.mov") + " --out " + Quoted("out/x.avi"),
       "kyxhost: --out " + Path("out/x.avi") +
           ": kyxhost writes clips as .mov, .mp4 or .mkv, not .avi (a folder of PNG frames is named without an "
           "extension, or ends in /)\n"},
      {"a .WEBM in capitals", exe + " --out " + Quoted("out/x.WEBM"),
       "kyxhost: --out " + Path("out/x.WEBM") +
           ": kyxhost writes clips as .mov, .mp4 or .mkv, not .webm (a folder of PNG frames is named without an "
           "extension, or ends in /)\n"},
      {"a .gif", exe + " --out " + Quoted("out/x.gif"),
       "kyxhost: --out " + Path("out/x.gif") +
           ": kyxhost writes clips as .mov, .mp4 or .mkv, not .gif (a folder of PNG frames is named without an "
           "extension, or ends in /)\n"},
      {"no frames", exe + " --input " + Quoted("clip.mov") + " --frames 0 --out " + Quoted("out/a.mov"),
       "kyxhost: --frames must be at least 1 and --fps > 0\n"},
      {"negative frames", exe + " --frames -3 --out " + Quoted("out/a.mov"), "--frames"},
      {"a size that is no size", exe + " --size 64by64 --out " + Quoted("out/a.mov"),
       "expected WIDTHxHEIGHT, e.g. 1280x720, got 64by64"},
      {"an unknown option", exe + " --colour red --out " + Quoted("out/a.mov"), "--colour"},
      {"no plugin", " --out " + Quoted("out/a.mov"), "plugin"},
  };
  const std::map<std::string, std::string> before = Contents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs in the scratch folder, where the relative paths are.
    ProcessResult run = Kyxhost("render" + c.arguments, "cd '" + directory_.string() + "' &&");
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contents() == before) << "the scratch folder changed";
  }
}

TEST_F(RenderRefusalTest, UsageErrorsWithoutACommandExitTwo) {
  const std::map<std::string, std::string> cases = {
      {"", "A subcommand is required"},
      {"paint", "A subcommand is required"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(arguments);
    ProcessResult run = Kyxhost(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
  EXPECT_EQ(Kyxhost("--help").exitCode, 0);
}

TEST_F(RenderRefusalTest, OtherNamesAreFoldersOfFrames) {
  struct Case {
    const char* name;
    std::string input;
    std::string out;
    std::string folder;  // where the frame lands
  };
  const Case cases[] = {
      {"a name with an unknown extension", "", "out/out.d", "out/out.d"},
      {"a version number", "", "out/frames.v2", "out/frames.v2"},
      {"a video extension ending in a slash", "", "out/x.avi/", "out/x.avi"},
      {"beside an input PNG of another name", Quoted("pngs/logo.png"), "pngs", "pngs"},
      {"an input PNG from another folder", Quoted("pngs/frame_0000.png"), "out/f", "out/f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = kyxhost_test::ReadText(directory_ / "pngs" / "logo.png");
    ProcessResult run = Kyxhost("render " + kFixture + " --size 16x16 --frames 1" +
                                (c.input.empty() ? "" : " --input " + c.input) + " --out " + Quoted(c.out));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(directory_ / c.folder / "frame_0000.png"));
    EXPECT_EQ(kyxhost_test::ReadText(directory_ / "pngs" / "logo.png"), before);
  }
}

}  // namespace
