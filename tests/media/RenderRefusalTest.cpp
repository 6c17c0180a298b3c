// `kyxhost render` refuses, before writing anything, an --out that is its
// input by any path (symbolic and hard links too), a folder of PNG frames
// that would replace input files, a video file it cannot make, and a
// command line it cannot use; every refusal exits 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/media/MediaTestDirectory.h"
#include "tests/media/TestClip.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace {

namespace fs = std::filesystem;
using kyxhost_test::ProcessResult;

// The plugin path from the build, wrapped in single quotes so the shell command line takes it as
// one word.
const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";

// Builds a scratch folder with every kind of path the refusals are about. It holds a 3-frame 32x16
// clip without sound, a symbolic link and a hard link to it, and a pngs folder with two
// frame-named PNGs and logo.png. It also holds a folder link to pngs and two folders named like a
// clip and a PNG file.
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
    // A fatal failure here stops set-up, and gtest then skips the test body.
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("clip.mov"), recipe, &error)) << error;
    // The link target is relative, so it is resolved against the link's own folder and reaches
    // clip.mov whatever the working folder of a run is.
    fs::create_symlink("clip.mov", directory_ / "link.mov");
    // A hard link shares the file itself, so only a check of file identity, not of path text, can
    // find that hard.mov is the input.
    fs::create_hard_link(directory_ / "clip.mov", directory_ / "hard.mov");
    fs::create_directories(directory_ / "pngs");
    // All three PNGs get the same picture, frame 1 of the recipe.
    const kyxhost::Image picture = kyxhost_test::TestPicture(recipe, 1);
    // frame_0000.png and frame_0001.png have the names a render of frames into pngs would write,
    // so such a render would replace them. logo.png has no such name, which
    // OtherNamesAreFoldersOfFrames relies on.
    for (const char* name : {"pngs/frame_0000.png", "pngs/frame_0001.png", "pngs/logo.png"})
      ASSERT_TRUE(kyxhost::WritePng(Path(name), picture, &error)) << error;
    fs::create_directory_symlink("pngs", directory_ / "pnglink");
    // Existing folders with a clip's and a PNG's extension, so the refusals of an --out that is a
    // folder can be tried.
    fs::create_directories(directory_ / "taken.mov");
    fs::create_directories(directory_ / "taken.png");
  }

  // Every file below the scratch folder with its contents, the captured
  // output of the runs left out.
  std::map<std::string, std::string> Contents() const {
    // Maps each path relative to the scratch folder to a text standing for it. The comparison
    // before and after a run then shows any entry that was added, removed or rewritten. The
    // iterator does not follow folder links by default, so pnglink is recorded as a link and pngs
    // is not listed twice.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
      const std::string name = fs::relative(entry.path(), directory_).string();
      // These change with every run, so keeping them would make every comparison fail.
      if (name == "stdout.txt" || name == "stderr.txt") continue;
      // The symbolic link test must come first: is_regular_file follows links, so link.mov would
      // otherwise be read as the bytes of clip.mov and a retargeted link would go unseen.
      contents[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                       : entry.is_regular_file() ? kyxhost_test::ReadText(entry.path())
                                                 : "folder";
    }
    return contents;
  }
};

// Each case must exit 2, name its reason on standard error, write nothing to standard output and
// leave the scratch folder exactly as it was.
TEST_F(RenderRefusalTest, RefusalsExitTwoAndTouchNothing) {
  struct Case {
    const char* name;
    std::string arguments;
    // Matched as a substring, so some cases give only a fragment such as "--frames" or "plugin".
    std::string message;  // a line of standard error
  };
  // Starts with a space so that "render" and the arguments join as separate words. The "no plugin"
  // case builds its own arguments without the fixture.
  const std::string exe = " " + kFixture;
  // The common end of each refusal of an --out that is the input. It ends in a newline, so the
  // match reaches the end of the line.
  const std::string sameFile = "; kyxhost never writes over its input: choose another --out\n";
  // In the "relative and absolute" case the input is given bare, and its message names it bare. In
  // the case with 60 frames, neither --frames nor --input is given, and 60 is the count the
  // message reports for a drawn input. The .y4m to .jpg messages carry no newline, so only their
  // start is checked. "no frames" passes --frames 0 and expects the message covering both --frames
  // and --fps.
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
      // Names FFmpeg takes for media: by a muxer (.y4m, .nut, .jpg) or by a
      // demuxer of a format a muxer writes (.mj2 is read as a .mov).
      {"a .y4m", exe + " --out " + Quoted("out/x.y4m"),
       "kyxhost: --out " + Path("out/x.y4m") + ": kyxhost writes clips as .mov, .mp4 or .mkv, not .y4m"},
      {"a .nut", exe + " --out " + Quoted("out/x.nut"),
       "kyxhost: --out " + Path("out/x.nut") + ": kyxhost writes clips as .mov, .mp4 or .mkv, not .nut"},
      {"a .mj2", exe + " --out " + Quoted("out/x.mj2"),
       "kyxhost: --out " + Path("out/x.mj2") + ": kyxhost writes clips as .mov, .mp4 or .mkv, not .mj2"},
      {"a .jpg", exe + " --frames 1 --out " + Quoted("out/x.jpg"),
       "kyxhost: --out " + Path("out/x.jpg") + ": kyxhost writes clips as .mov, .mp4 or .mkv, not .jpg"},
      {"a folder named like a clip", exe + " --out " + Quoted("taken.mov"),
       "kyxhost: --out " + Path("taken.mov") + " is a folder: name a new file, or remove the folder first\n"},
      {"a folder named like a PNG file", exe + " --frames 1 --out " + Quoted("taken.png"),
       "kyxhost: --out " + Path("taken.png") +
           " is a folder: name a new file, or end the name in / for frames in that folder\n"},
      {"a PNG file for two frames", exe + " --frames 2 --out " + Quoted("out/still.png"),
       "kyxhost: --out " + Path("out/still.png") +
           " is one PNG file, for a single frame: add --frames 1, or name a folder for 2 frames\n"},
      {"a PNG file for a drawn input's 60 frames", exe + " --out " + Quoted("out/still.PNG"),
       "kyxhost: --out " + Path("out/still.PNG") +
           " is one PNG file, for a single frame: add --frames 1, or name a folder for 60 frames\n"},
      {"a PNG file with a codec", exe + " --frames 1 --codec h264 --out " + Quoted("out/still.png"),
       "kyxhost: --codec needs a clip --out (FILE.mov, .mp4 or .mkv); " + Path("out/still.png") + " is a PNG file\n"},
      {"a folder of frames that cannot be made", exe + " --frames 1 --out " + Quoted("clip.mov/frames"),
       "kyxhost: cannot create the output directory " + Path("clip.mov/frames") + ": Not a directory\n"},
      {"a clip in a folder that is a file", exe + " --frames 1 --out " + Quoted("clip.mov/a.mov"),
       "kyxhost: the output folder " + Path("clip.mov") + " does not exist\n"},
      {"no frames", exe + " --input " + Quoted("clip.mov") + " --frames 0 --out " + Quoted("out/a.mov"),
       "kyxhost: --frames must be at least 1 and --fps > 0\n"},
      {"negative frames", exe + " --frames -3 --out " + Quoted("out/a.mov"), "--frames"},
      {"a size that is no size", exe + " --size 64by64 --out " + Quoted("out/a.mov"),
       "expected WIDTHxHEIGHT, e.g. 1280x720, got 64by64"},
      {"an unknown option", exe + " --colour red --out " + Quoted("out/a.mov"), "--colour"},
      {"no plugin", " --out " + Quoted("out/a.mov"), "plugin"},
  };
  // Taken once, so every case is compared with the folder as SetUp left it. Anything a case leaves
  // behind also fails every later case.
  const std::map<std::string, std::string> before = Contents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs in the scratch folder, where the relative paths are.
    ProcessResult run = Kyxhost("render" + c.arguments, "cd '" + directory_.string() + "' &&");
    // Exit code 2 separates a refusal from a crash or other failure. Standard error is printed
    // when it does not match.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // A plain boolean check, so a failure prints the short note rather than both maps.
    EXPECT_TRUE(Contents() == before) << "the scratch folder changed";
  }
}

// A missing or unknown subcommand exits 2 with the same message, while each help text exits 0.
TEST_F(RenderRefusalTest, UsageErrorsWithoutACommandExitTwo) {
  // An empty key runs kyxhost with no arguments at all, and "paint" stands for a subcommand that
  // does not exist.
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
  // Every command's help is made from the same tables as the commands.
  for (const char* help : {"--help", "render --help", "bench --help", "info --help", "live --help"}) {
    SCOPED_TRACE(help);
    EXPECT_EQ(Kyxhost(help).exitCode, 0);
  }
  // The sentence is checked whole, so changing the default codec of any of the three containers
  // shows up here.
  EXPECT_NE(Kyxhost("render --help").out.find("by default hap_alpha for .mov, h264 for .mp4 or prores_4444 for .mkv"),
            std::string::npos);
}

// Names that are not a refused clip extension become folders of frames. Each render of one 16x16
// frame must exit 0 and leave a readable PNG that is 16 wide where the case says. It must also
// leave pngs/logo.png as it was.
TEST_F(RenderRefusalTest, OtherNamesAreFoldersOfFrames) {
  struct Case {
    const char* name;
    std::string input;
    std::string out;
    std::string folder;  // where the frame lands
    // The name of the first frame in a folder of frames. Only a single frame rendered into a .png
    // name overrides it.
    std::string file = "frame_0000.png";
  };
  // A trailing slash makes even .mj2, .png or .avi a folder. Without one, out/still.png with one
  // frame is the file itself, so the folder is out and the file is still.png. The two input cases
  // come already quoted, and an empty input means the plugin draws the frame.
  const Case cases[] = {
      {"a name with an unknown extension", "", "out/out.d", "out/out.d"},
      // Only a demuxer that no muxer writes for reads .txt (text shown as a video).
      {"a text file's name", "", "out/notes.txt", "out/notes.txt"},
      {"a .mj2 ending in a slash", "", "out/x.mj2/", "out/x.mj2"},
      {"a .png ending in a slash", "", "out/x.png/", "out/x.png"},
      {"a single frame into a .png", "", "out/still.png", "out", "still.png"},
      {"a version number", "", "out/frames.v2", "out/frames.v2"},
      {"a video extension ending in a slash", "", "out/x.avi/", "out/x.avi"},
      {"beside an input PNG of another name", Quoted("pngs/logo.png"), "pngs", "pngs"},
      {"an input PNG from another folder", Quoted("pngs/frame_0000.png"), "out/f", "out/f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read within the loop, so each case is compared with logo.png as the case before left it.
    const std::string before = kyxhost_test::ReadText(directory_ / "pngs" / "logo.png");
    ProcessResult run = Kyxhost("render " + kFixture + " --size 16x16 --frames 1" +
                                (c.input.empty() ? "" : " --input " + c.input) + " --out " + Quoted(c.out));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(directory_ / c.folder / c.file));
    kyxhost::Image frame;
    std::string error;
    EXPECT_TRUE(kyxhost::ReadPng((directory_ / c.folder / c.file).string(), &frame, &error)) << error;
    // 16 comes from --size 16x16, so a frame of another size shows that something else was read.
    EXPECT_EQ(frame.width, 16);
    EXPECT_EQ(kyxhost_test::ReadText(directory_ / "pngs" / "logo.png"), before);
  }
}

}  // namespace

namespace {

class FrameFolderTest : public kyxhost_test::MediaTest {
 protected:
  // Renders `frames` pictures of 8x8 into out/f, with `shell` passed on to Kyxhost unchanged.
  ProcessResult RenderFrames(int frames, const std::string& shell = "") const {
    return Kyxhost("render " + kFixture + " --size 8x8 --frames " + std::to_string(frames) + " --out " + Quoted("out/f"),
                   shell);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_ / "out" / "f"))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives no set order, so the names are sorted before being compared.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A render into the folder of an earlier one leaves its own frames only:
// the earlier frames it did not replace go, and nothing else does.
TEST_F(FrameFolderTest, ARenderReplacesTheFramesOfAnEarlierOne) {
  // Leaves frame_0000.png to frame_0004.png in out/f.
  ASSERT_EQ(RenderFrames(5).exitCode, 0);
  // Each name is close to a frame name but differs in case, digit count, extension or suffix. None
  // of them may be removed.
  for (const char* other : {"frame_01.png", "Frame_0004.png", "frame_0004.png.bak", "frame_00004.png",
                            "frame_0004.jpg", "notes.txt"})
    std::ofstream(directory_ / "out" / "f" / other) << "keep";
  // A folder with a frame's name is not a frame, so it must stay too.
  fs::create_directories(directory_ / "out" / "f" / "frame_0006.png");
  const std::vector<std::string> others = {"Frame_0004.png", "frame_00004.png", "frame_0004.jpg", "frame_0004.png.bak",
                                           "frame_0006.png", "frame_01.png", "notes.txt"};

  // Two frames over five: frame_0000 and frame_0001 are rewritten, and the three frames at or past
  // index 2 (2, 3 and 4) are removed and reported as one range.
  ProcessResult again = RenderFrames(2);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(kyxhost_test::OwnLineList(again.err),
            std::vector<std::string>{"kyxhost: note: removed 3 frames of an earlier render from " + Path("out/f") +
                                     " (frame_0002.png to frame_0004.png)"});
  std::vector<std::string> expected = {"frame_0000.png", "frame_0001.png"};
  expected.insert(expected.end(), others.begin(), others.end());
  std::sort(expected.begin(), expected.end());
  // Only the two new frames and every near-miss name remain.
  EXPECT_EQ(Names(), expected);

  // As many frames again: nothing to remove, nothing said.
  ProcessResult same = RenderFrames(2);
  ASSERT_EQ(same.exitCode, 0) << same.err;
  // With nothing removed, no note is written.
  EXPECT_EQ(kyxhost_test::OwnLineList(same.err), std::vector<std::string>{});
  EXPECT_EQ(Names(), expected);

  // More frames: one earlier frame beyond the new ones is one too many.
  std::ofstream(directory_ / "out" / "f" / "frame_0003.png") << "earlier";
  ProcessResult one = RenderFrames(3);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  // A count of 1 takes the singular "frame", and the range shrinks to the one name.
  EXPECT_EQ(kyxhost_test::OwnLineList(one.err),
            std::vector<std::string>{"kyxhost: note: removed 1 frame of an earlier render from " + Path("out/f") +
                                     " (frame_0003.png)"});
}

}  // namespace
