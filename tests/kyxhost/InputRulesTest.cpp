// kyxhost's rules for what it reads, without video: the order a folder of PNG
// frames plays in, the files it leaves out, the rate and length of such a
// folder, the note for an opaque input meeting a mask read from alpha, and
// the refusals of values no command can use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/OwnLines.h"
#include "support/ScratchFolderTest.h"
#include "tools/kyxhost/commands/OpaqueInputNote.h"
#include "tools/kyxhost/commands/PictureFolder.h"
#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace {

using kyxhost::Image;
using kyxhost::OptionElement;
using kyxhost::ParameterInfo;
using kyxhost_test::ProcessResult;

// The plugin path is wrapped in single quotes so that it stays one word when it is spliced into
// the shell command lines built below.
const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";

// Each pair must order one way only: NaturalLess(before, after) is true and the reverse is false.
// For example, "f2" comes before "f10" because the digit runs compare as 2 < 10, while a plain
// character compare would put "f10" first since '1' < '2'.
TEST(KyxhostNaturalOrder, DigitsCountByTheirValue) {
  struct Case {
    const char* before;
    const char* after;
  };
  // Leading zeros carry no weight here: "f0001" comes before "f2" because 1 < 2. In "shot2_f10"
  // against "shot10_f2", the first digit run that differs decides the order.
  const Case cases[] = {
      {"f2.png", "f10.png"},          {"f9.png", "f10.png"},       {"frame_99.png", "frame_100.png"},
      {"a.png", "b.png"},             {"f1.png", "f1a.png"},       {"f1.png", "f1.png.png"},
      {"shot2_f10.png", "shot10_f2.png"}, {"f1_2.png", "f1_10.png"}, {"f0001.png", "f2.png"},
      // The same value written two ways: plain order decides, so no two names tie.
      {"f02.png", "f2.png"},          {"F2.png", "f2.png"},        {"f", "f0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " < " + c.after);
    EXPECT_TRUE(kyxhost::NaturalLess(c.before, c.after));
    EXPECT_FALSE(kyxhost::NaturalLess(c.after, c.before));
  }
  // A name is never less than itself, as a strict ordering requires.
  EXPECT_FALSE(kyxhost::NaturalLess("f2.png", "f2.png"));
  // A run of digits longer than any integer still orders by value.
  EXPECT_TRUE(kyxhost::NaturalLess("f99999999999999999999999.png", "f100000000000000000000000.png"));
}

// Each test works in its own scratch folder from ScratchFolderTest, named with the prefix passed
// here. Path and directory_ refer to that folder.
class KyxhostPictureFolder : public kyxhost_test::ScratchFolderTest {
 protected:
  KyxhostPictureFolder() : ScratchFolderTest("kyxhost_folder_") {}

  // Runs the built kyxhost binary as a child process from a shell command line. The executable
  // path is quoted here, and callers quote their own path arguments the same way.
  ProcessResult Kyxhost(const std::string& arguments) const { return Run("'" KYXHOST_EXECUTABLE "' " + arguments); }

  // An opaque 8x6 picture whose red channel is `red`; `alpha` below 255
  // makes the top-left pixel that transparent.
  void WritePicture(const std::string& name, int red, int alpha = 255) {
    Image image(8, 6);
    // Steps four bytes at a time, one RGBA pixel each, writing `red` into byte 0 and 255 into
    // alpha byte 3.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] = static_cast<std::uint8_t>(red), image.rgba[i + 3] = 255;
    image.Pixel(0, 5)[3] = static_cast<std::uint8_t>(alpha);
    std::string error;
    // In this void helper, ASSERT only returns from the helper, so a failed write is reported but
    // the calling test keeps running.
    ASSERT_TRUE(kyxhost::WritePng(Path(name), image, &error)) << error;
  }

  // The red channel of each PNG frame kyxhost wrote into `folder`, in order.
  std::vector<int> Reds(const std::string& folder) {
    std::vector<std::string> files;
    // directory_iterator gives no fixed order, so the paths are then sorted as plain strings. The
    // expected sequences in the tests assume that this string order is the frame order of
    // kyxhost's output names.
    for (const auto& entry : std::filesystem::directory_iterator(directory_ / folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<int> reds;
    for (const std::string& file : files) {
      Image frame;
      std::string error;
      EXPECT_TRUE(kyxhost::ReadPng(file, &frame, &error)) << error;
      // Pixel (3,3) lies inside the 8x6 picture and away from pixel (0,5), whose alpha
      // WritePicture may change. A frame that cannot be read counts as -1, so the list still has
      // one entry per file.
      reds.push_back(frame.Empty() ? -1 : frame.Pixel(3, 3)[0]);
    }
    return reds;
  }
};

// The twelve frames f1 to f12 carry red 10*i. Plain string order would put f10 to f12 between f1
// and f2, so the sequence 10, 20, ..., 120 can only come from natural order.
TEST_F(KyxhostPictureFolder, FramesPlayInNaturalOrderAndHiddenFilesAreLeftOut) {
  std::filesystem::create_directories(directory_ / "clip");
  for (int i = 1; i <= 12; ++i) WritePicture("clip/f" + std::to_string(i) + ".png", 10 * i);
  // Its red of 250 would appear in the output if this file were played as a frame.
  WritePicture("clip/._f1.png", 250);  // what a Mac leaves on a shared drive
  std::ofstream(directory_ / "clip" / ".DS_Store") << "not a frame";
  std::ofstream(directory_ / "clip" / "notes.txt") << "not a frame";

  kyxhost::PictureFolder folder;
  std::string error;
  ASSERT_TRUE(kyxhost::ListPictureFolder(Path("clip"), &folder, &error)) << error;
  // notes.txt is found neither among the frames nor in hidden: the dot files are reported, but
  // this other file is left out without a mention.
  EXPECT_EQ(folder.hidden, (std::vector<std::string>{".DS_Store", "._f1.png"}));
  ASSERT_EQ(folder.frames.size(), 12u);
  EXPECT_EQ(folder.frames[1], Path("clip/f2.png"));
  EXPECT_EQ(folder.frames[9], Path("clip/f10.png"));

  // The same folder then goes through the real binary, and the reds must come back in natural
  // order.
  ProcessResult run = Kyxhost("render " + kFixture + " --input '" + Path("clip") + "' --out '" + Path("out") + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Reds("out"), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
  const std::string err = kyxhost_test::OwnLines(run.err);
  EXPECT_NE(err.find("kyxhost: left out 2 hidden files of " + Path("clip") +
                     " (.DS_Store, ._f1.png): names starting with a dot are no frames\n"),
            std::string::npos)
      << err;
}

TEST_F(KyxhostPictureFolder, AFolderPlaysAllItsFramesAtThirtyUnlessToldOtherwise) {
  std::filesystem::create_directories(directory_ / "seq");
  constexpr int kFiles = 100;  // more than the 60 frames of a drawn input
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    // %03d pads the index to three digits, so p000 to p099 sort the same in plain and natural
    // order, and frame f has red f.
    std::snprintf(name, sizeof name, "seq/p%03d.png", i);
    WritePicture(name, i);
  }
  const std::string note = "kyxhost: note: the 100 PNG frames of " + Path("seq") +
                           " play at 30 fps (--fps sets another rate)\n";
  struct Case {
    const char* name;
    const char* arguments;
    int frames;
    bool noted;
  };
  const Case cases[] = {
      {"the whole folder", "", kFiles, true},
      {"a rate of its own", "--fps 12", kFiles, false},
      {"fewer frames", "--frames 3", 3, true},
      {"more frames: the folder starts again", "--frames 102", 102, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output folder is cleared between cases so that Reds counts only this run's frames.
    std::filesystem::remove_all(directory_ / "out");
    ProcessResult run = Kyxhost("render " + kFixture + " --input '" + Path("seq") + "' " + c.arguments + " --out '" +
                                Path("out") + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<int> reds = Reds("out");
    ASSERT_EQ(reds.size(), static_cast<std::size_t>(c.frames));
    // The expected red is f % kFiles. With --frames 102, frames 100 and 101 read red 0 and 1
    // because the folder starts over.
    for (int f = 0; f < c.frames; ++f) ASSERT_EQ(reds[f], f % kFiles) << f;
    const std::string err = kyxhost_test::OwnLines(run.err);
    // The 30 fps note is expected in every case except the one that passes --fps.
    EXPECT_EQ(err.find(note) != std::string::npos, c.noted) << err;
  }

  // A folder of one frame: one frame that plays.
  std::filesystem::create_directories(directory_ / "one");
  // A single frame gets the singular wording "1 PNG frame ... plays". That wording is checked on
  // the raw stderr, matching only up to the rate.
  WritePicture("one/p.png", 7);
  std::filesystem::remove_all(directory_ / "out");
  ProcessResult one = Kyxhost("render " + kFixture + " --input '" + Path("one") + "' --out '" + Path("out") + "'");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.err.find("kyxhost: note: the 1 PNG frame of " + Path("one") + " plays at 30 fps"), std::string::npos)
      << one.err;
}

// Our plugin's two parameters as it lists them, and a plugin of another
// maker that names them by display name only, with other labels.
ParameterInfo Option(std::uint32_t index, const std::string& name, const std::string& displayName,
                     std::vector<std::string> labels, float defaultValue = 0.0f) {
  ParameterInfo p;
  p.index = index;
  p.name = name;
  p.displayName = displayName;
  p.defaultValue = defaultValue;
  // Each option's value is its label's index, so a parameter value picks a label. For example, in
  // `theirs` Mask Source 1.0 is "Straight alpha" and Matte 1.0 is "None".
  for (std::size_t i = 0; i < labels.size(); ++i) p.options.push_back({labels[i], static_cast<float>(i)});
  return p;
}

TEST(KyxhostOpaqueInputNote, NamesTheWayOutFromThePluginsOwnOptions) {
  // The note names the mask parameter by name, or by display name when the name is empty. It
  // offers the Matte labels other than the current one: for `ours` at Matte 0 that is "Person
  // (auto)", and for `theirs` at Matte "None" it is Body and Hands. A non-alpha mask label, or a
  // Matte other than the first/None choice, gives no note.
  const std::vector<ParameterInfo> ours = {
      Option(3, "Radius", "Radius", {}),
      Option(7, "Mask_Source", "Mask Source", {"Alpha (KyxAlpha)", "Luma Key"}),
      Option(9, "Matte", "Matte", {"From Input", "Person (auto)"}),
  };
  const std::vector<ParameterInfo> theirs = {
      Option(0, "", "Mask Source", {"Luminance", "Straight alpha"}, 1.0f),
      Option(1, "", "Matte", {"Body", "None", "Hands"}, 1.0f),
  };
  const std::vector<ParameterInfo> noMatte = {Option(0, "Mask_Source", "", {"Alpha", "Key"})};
  const std::vector<ParameterInfo> noMask = {Option(9, "Matte", "Matte", {"From Input", "Person (auto)"})};
  struct Case {
    const char* name;
    const std::vector<ParameterInfo>* table;
    std::map<std::uint32_t, float> values;  // missing: 0
    const char* note;                       // empty: none
  };
  const Case cases[] = {
      {"ours as it starts", &ours, {},
       "the input has no alpha, so Mask_Source \"Alpha (KyxAlpha)\" takes the whole frame for the performer; to cut "
       "the performer out, use --param Matte=\"Person (auto)\" or an input keyed with alpha"},
      {"ours keyed by luma", &ours, {{7, 1.0f}}, ""},
      {"ours with the person matte", &ours, {{9, 1.0f}}, ""},
      {"another plugin's alpha option", &theirs, {{0, 1.0f}, {1, 1.0f}},
       "the input has no alpha, so Mask Source \"Straight alpha\" takes the whole frame for the performer; to cut the "
       "performer out, use --param Matte=Body, --param Matte=Hands or an input keyed with alpha"},
      {"another plugin keyed by luminance", &theirs, {{0, 0.0f}, {1, 1.0f}}, ""},
      {"another plugin with a matte chosen", &theirs, {{0, 1.0f}, {1, 2.0f}}, ""},
      {"no matte to choose", &noMatte, {},
       "the input has no alpha, so Mask_Source Alpha takes the whole frame for the performer; to cut the performer "
       "out, use an input keyed with alpha"},
      {"no mask source", &noMask, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // OpaqueInputNote asks for current values by parameter index through this callback. Any index
    // missing from the case reads 0, which is the first option.
    const std::string note = kyxhost::OpaqueInputNote(*c.table, [&](std::uint32_t index) {
      auto found = c.values.find(index);
      return found == c.values.end() ? 0.0f : found->second;
    });
    EXPECT_EQ(note, c.note);
  }
}

// Every bad value, whether given to render, bench or live, must end with exit code 2 and exactly
// one own line on stderr.
TEST_F(KyxhostPictureFolder, NumbersNoCommandCanUseAreRefusedInOneLine) {
  struct Case {
    const char* name;
    std::string arguments;
    std::string message;  // the whole of standard error, the plugin's log aside
  };
  // --size and --frames 1 are given so that the only bad value in each case is the one under test.
  const std::string render = "render " + kFixture + " --size 16x16 --frames 1 --out '" + Path("out") + "' ";
  const Case cases[] = {
      {"a start at infinity", render + "--time-start inf", "kyxhost: --time-start must be a finite number of seconds"},
      {"a start that is no number", render + "--time-start nan",
       "kyxhost: --time-start must be a finite number of seconds"},
      {"an infinite rate", render + "--fps inf", "kyxhost: --fps must be a finite number > 0"},
      {"a rate that is no number", render + "--fps nan", "kyxhost: --fps must be a finite number > 0"},
      {"no rate", render + "--fps 0", "kyxhost: --fps must be a finite number > 0"},
      {"a tempo that is no number", render + "--bpm nan", "kyxhost: --bpm must be a finite number >= 0"},
      {"a bench tempo that is no number", "bench " + kFixture + " --size 16x16 --frames 1 --bpm nan",
       "kyxhost: --bpm must be a finite number >= 0"},
      {"a clip bench tempo at infinity", "bench " + kFixture + " --input performer --bpm inf",
       "kyxhost: --bpm must be a finite number >= 0"},
      {"a live start that is no number", "live " + kFixture + " --frames 1 --time-start nan",
       "kyxhost: --time-start must be a finite number of seconds"},
      {"a live rate that is no number", "live " + kFixture + " --frames 1 --fps nan",
       "kyxhost: --fps must be a finite number > 0"},
      {"no live frames", "live " + kFixture + " --frames 0",
       "kyxhost: --frames must be at least 1 (without it, live runs until Esc)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult run = Kyxhost(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(kyxhost_test::OwnLineList(run.err), std::vector<std::string>{c.message});
    // No out folder may exist afterwards, so each refusal must come before anything is written.
    EXPECT_FALSE(std::filesystem::exists(directory_ / "out"));
  }
}

// Only the first own line is compared here, so more lines may follow it, unlike in the test above.
TEST_F(KyxhostPictureFolder, RangesAndLimitsAreSaidInFewWords) {
  struct Case {
    const char* name;
    std::string arguments;
    std::string message;
  };
  // This render prefix has no --size, so the size cases supply their own.
  const std::string render = "render " + kFixture + " --out '" + Path("out") + "' ";
  const Case cases[] = {
      {"negative frames", render + "--frames -1", "--frames: must be a number of frames from 1 to 2147483647, got -1"},
      {"negative live frames", "live " + kFixture + " --frames -2",
       "--frames: must be a number of frames from 1 to 2147483647, got -2"},
      {"a size past the limit", render + "--size 100000x100000",
       "--size: each side must be at most 16384 pixels, got 100000x100000"},
      {"one side past the limit", render + "--size 16385x16", "--size: each side must be at most 16384 pixels, got 16385x16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult run = Kyxhost(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    const std::vector<std::string> lines = kyxhost_test::OwnLineList(run.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.message);
  }
  // The largest size is a size.
  ProcessResult largest = Kyxhost(render + "--size 16384x16 --frames 1");
  EXPECT_EQ(largest.exitCode, 0) << largest.err;
}

}  // namespace
