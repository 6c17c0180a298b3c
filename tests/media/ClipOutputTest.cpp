// What `kyxhost render` writes around the effect's pictures: a size the
// codec cannot take padded at the right and bottom, the notes that say what
// happened to the alpha, a parameter ramp on a video's own times, and
// `bench --input` taking turns between its runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/media/MediaTestDirectory.h"
#include "tests/media/TestClip.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace {

using kyxhost::Image;
using kyxhost_test::ClipFacts;
using kyxhost_test::ClipRecipe;
using kyxhost_test::ProcessResult;

// The plugin path is put in single quotes so the command line handed to Kyxhost keeps it as one
// word, even if the path holds spaces.
const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";
// The fixture fills its output with its colour: opaque white.
const std::string kWhite = " --param Mode=Solid --param Red=1 --param Green=1 --param Blue=1";

// Finds the first line that starts with the key and a space, and parses the number after it. For
// example, key "frames" reads 7 from "frames 7". It does not match "frames_total 7", because the
// space is required. When no line matches it returns -1e9, which tests compare against to mean
// "missing".
double Value(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(key + " ", 0) == 0) return std::stod(line.substr(key.size() + 1));
  return -1e9;
}

// Adds nothing to MediaTest. The tests use its Path, Quoted, Kyxhost and directory helpers.
class ClipOutputTest : public kyxhost_test::MediaTest {};

TEST_F(ClipOutputTest, ASizeTheCodecCannotTakeIsPaddedAtTheRightAndBottom) {
  ClipRecipe odd;
  odd.width = 191;
  odd.height = 107;
  odd.frames = 3;
  odd.audio = false;
  std::string error;
  // The input is odd in both directions, so the case that takes the input's own size must pad both
  // ways.
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("odd.mov"), odd, &error)) << error;

  // Says what the area outside the effect's picture must hold: nothing (no padding), alpha 0, or
  // dark colour.
  enum class Pad { kNone, kTransparent, kBlack };
  struct Case {
    const char* what;
    std::string arguments;
    const char* out;
    int width, height;            // what the effect draws
    int clipWidth, clipHeight;    // what the clip holds
    Pad pad;
    std::vector<std::string> notes;
  };
  // Padding rounds each side up to the codec's multiple. For hap_alpha (multiples of 4), 190x106
  // becomes 192x108 and 191x107 also becomes 192x108. For h264 (multiples of 2), 191x107 becomes
  // 192x108, but 190x106 is already even and stays as it is.
  const Case cases[] = {
      {"hap_alpha, an asked size", "--size 190x106", "a.mov", 190, 106, 192, 108, Pad::kTransparent,
       {"kyxhost: note: hap_alpha takes only sizes in multiples of 4: the 190x106 pictures are padded to 192x108 "
        "with transparency at the right and bottom"}},
      {"hap_alpha, the input's own size", "--input " + Quoted("odd.mov"), "b.mov", 191, 107, 192, 108,
       Pad::kTransparent,
       {"kyxhost: note: hap_alpha takes only sizes in multiples of 4: the 191x107 pictures are padded to 192x108 "
        "with transparency at the right and bottom"}},
      {"h264", "--size 191x107 --flatten", "c.mp4", 191, 107, 192, 108, Pad::kBlack,
       {"kyxhost: note: h264 takes only sizes in multiples of 2: the 191x107 pictures are padded to 192x108 with "
        "black at the right and bottom"}},
      {"h264 takes any even size", "--size 190x106 --flatten", "f.mp4", 190, 106, 190, 106, Pad::kNone, {}},
      {"prores_4444 takes any size", "--size 191x107 --codec prores_4444", "d.mov", 191, 107, 191, 107, Pad::kNone,
       {}},
      {"a size hap_alpha takes", "--size 192x108", "e.mov", 192, 108, 192, 108, Pad::kNone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = std::string("out/") + c.out;
    // kWhite makes every drawn pixel opaque white, so any dark or clear pixel inside the picture
    // is damage, and the padding stands apart from it.
    ProcessResult run = Kyxhost("render " + kFixture + kWhite + " --frames 3 " + c.arguments + " --out " + Quoted(out));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The notes are compared as the whole list of stderr lines, so cases with an empty list also
    // prove that no note is printed.
    EXPECT_EQ(kyxhost_test::OwnLineList(run.err), c.notes);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_NE(run.out.find("rendered 3 frames of " + size + " into"), std::string::npos) << run.out;
    // This checks both ways: the padded size appears in the summary when there is padding, and is
    // absent when there is none.
    const std::string padded = ", padded to " + std::to_string(c.clipWidth) + "x" + std::to_string(c.clipHeight) + ")";
    EXPECT_EQ(run.out.find(padded) != std::string::npos, c.pad != Pad::kNone) << run.out;

    ClipFacts clip;
    ASSERT_TRUE(kyxhost_test::ReadClip(Path(out), &clip, &error)) << error;
    ASSERT_EQ(clip.pictures.size(), 3u);
    EXPECT_EQ(clip.width, c.clipWidth);
    EXPECT_EQ(clip.height, c.clipHeight);
    // Rows run bottom-up: the picture fills the top left, the padding is the
    // columns at the right and the rows at the bottom.
    const int below = c.clipHeight - c.height;
    for (const Image& picture : clip.pictures) {
      int wrongPicture = 0, wrongPad = 0;
      for (int y = 0; y < clip.height; ++y)
        for (int x = 0; x < clip.width; ++x) {
          const std::uint8_t* p = picture.Pixel(x, y);
          // A pixel belongs to the effect's picture if it lies left of the drawn width and above
          // the padding rows.
          const bool inside = x < c.width && y >= below;
          if (inside)
            wrongPicture += p[0] < 200 || p[1] < 200 || p[2] < 200 || p[3] != 255;
          else if (c.pad == Pad::kTransparent)
            wrongPad += p[3] != 0;
          else
            wrongPad += p[0] > 60 || p[1] > 60 || p[2] > 60;  // H.264 blurs the edge a little
        }
      // The mismatches are counted over the whole frame, so a failure reports how many pixels are
      // wrong, not just the first.
      EXPECT_EQ(wrongPicture, 0);
      EXPECT_EQ(wrongPad, 0);
    }
  }
}

TEST_F(ClipOutputTest, NotesSayWhatBecomesOfTheAlpha) {
  // An opaque clip to start from: the fixture's fill in H.264.
  ProcessResult made = Kyxhost("render " + kFixture + kWhite + " --size 64x36 --frames 3 --codec h264 --flatten --out " +
                               Quoted("opaque.mp4"));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ClipRecipe recipe;
  recipe.width = 64;
  recipe.height = 36;
  recipe.frames = 3;
  recipe.audio = false;
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("alpha.mov"), recipe, &error)) << error;

  struct Case {
    const char* what;
    std::string arguments;
    std::vector<std::string> notes;
    const char* summary;
  };
  // Neither case names a codec, so the output's extension picks it: .mp4 gives h264, .mov gives
  // hap_alpha, and the extensionless out/frames gives PNG frames. The rate in each summary follows
  // the input: 60 fps for opaque.mp4 and 25 fps for alpha.mov.
  const std::string opaque = " --input " + Quoted("opaque.mp4");
  const std::string alpha = " --input " + Quoted("alpha.mov");
  const Case cases[] = {
      {"an opaque input into a codec without alpha", opaque + " --out " + Quoted("out/a.mp4"),
       {"kyxhost: note: h264 has no alpha: where the effect leaves the picture transparent, it is laid over black"},
       "(h264, 60 fps, alpha laid over black)"},
      {"--flatten asked of a transparent input", alpha + " --flatten --out " + Quoted("out/b.mp4"), {},
       "(h264, 25 fps, alpha laid over black)"},
      {"--flatten with hap_alpha", alpha + " --flatten --out " + Quoted("out/c.mov"),
       {"kyxhost: note: --flatten has nothing to do: hap_alpha keeps the alpha"}, "(hap_alpha, 25 fps)"},
      {"--flatten with prores_4444", opaque + " --codec prores_4444 --flatten --out " + Quoted("out/d.mkv"),
       {"kyxhost: note: --flatten has nothing to do: prores_4444 keeps the alpha"}, "(prores_4444, 60 fps)"},
      {"--flatten with PNG frames", alpha + " --flatten --out " + Quoted("out/frames"),
       {"kyxhost: note: --flatten has nothing to do: PNG frames keep their alpha"}, "frames"},
      {"an opaque input into a codec with alpha", opaque + " --out " + Quoted("out/e.mov"), {}, "(hap_alpha, 60 fps)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult run = Kyxhost("render " + kFixture + c.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(kyxhost_test::OwnLineList(run.err), c.notes);
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
  }
}

TEST_F(ClipOutputTest, ARampFollowsTheVideosOwnTimes) {
  // Frames at uneven times; the fixture fills with its colour, so the red of
  // each written frame is the ramp's value at that frame's time.
  const ClipRecipe recipe = kyxhost_test::UnevenTimesRecipe();
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("vfr.mov"), recipe, &error)) << error;
  ProcessResult run = Kyxhost("render " + kFixture + " --input " + Quoted("vfr.mov") +
                              " --param Mode=Solid --param Red=0@0,1@0.25 --out " + Quoted("out/frames"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The uneven-times recipe holds five frames, written as frame_0000.png to frame_0004.png.
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(f);
    Image frame;
    char name[32];
    std::snprintf(name, sizeof name, "out/frames/frame_%04d.png", f);
    ASSERT_TRUE(kyxhost::ReadPng(Path(name), &frame, &error)) << error;
    const double seconds = recipe.millis[f] / 1000.0;
    // A solid fill makes every pixel the same, so any one pixel stands for the frame. The
    // tolerance of 1 covers rounding to 8 bits.
    EXPECT_NEAR(frame.Pixel(5, 5)[0], 255.0 * std::min(seconds / 0.25, 1.0), 1.0);
  }
}

TEST_F(ClipOutputTest, BenchOverAVideoTakesTurnsAndReportsEachRound) {
  ClipRecipe recipe;
  recipe.frames = 12;
  recipe.audio = false;
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("clip.mov"), recipe, &error)) << error;
  ProcessResult run =
      Kyxhost("bench " + kFixture + " --input " + Quoted("clip.mov") + " --frames 7 --warmup 1 --rounds 3");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Value(run.out, "rounds"), 3);
  EXPECT_EQ(Value(run.out, "frames"), 7);  // 2 + 2 + 3
  // Each key only has to be present. Value returns -1e9 when a key is missing, and the message
  // prints the whole output.
  for (const char* key : {"effect_ms", "effect_ms_median", "clip_ms", "clip_ms_median", "clip_finish_ms",
                          "clip_overhead_pct", "effect_cpu_ms", "clip_cpu_ms", "clip_cpu_overhead_pct"})
    EXPECT_NE(Value(run.out, key), -1e9) << key << "\n" << run.out;
  for (const std::string key : {"clip_overhead_pct", "clip_cpu_overhead_pct"}) {
    SCOPED_TRACE(key);
    // The 8 skips the eight characters "_rounds " after the key, so the stream starts at the three
    // per-round numbers.
    std::istringstream line(run.out.substr(run.out.find(key + "_rounds ") + key.size() + 8));
    std::vector<double> rounds(3);
    line >> rounds[0] >> rounds[1] >> rounds[2];
    ASSERT_FALSE(line.fail()) << run.out;
    // After sorting three values, the middle one is the median and last minus first is the spread.
    // The tolerances leave room for rounding in the printed numbers.
    std::sort(rounds.begin(), rounds.end());
    EXPECT_NEAR(Value(run.out, key + "_median"), rounds[1], 0.051);
    EXPECT_NEAR(Value(run.out, key + "_spread"), rounds[2] - rounds[0], 0.11);
  }

  // Zero rounds are refused as a usage error: exit code 2 and a single message line.
  ProcessResult refused = Kyxhost("bench " + kFixture + " --input " + Quoted("clip.mov") + " --rounds 0");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(kyxhost_test::OwnLineList(refused.err),
            std::vector<std::string>{"kyxhost: --frames and --rounds must be > 0 and --warmup >= 0"});
}

}  // namespace
