// `kyxhost render` from a video into clips, through the real plugin: what
// comes back out of each codec, and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/media/MediaTestDirectory.h"
#include "tests/media/TestClip.h"

namespace {

using kyxhost::Image;
using kyxhost_test::ClipFacts;
using kyxhost_test::ClipRecipe;
using kyxhost_test::ProcessResult;

// The real plugin is used where the effect's own pictures matter; the fixture is used where only
// loading and drawing matter.
const std::string kPlugin = std::string("'") + KYX_MOONPEARL_PLUGIN + "'";
const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";

using kyxhost_test::OwnLines;

class ClipRenderTest : public kyxhost_test::MediaTest {
 protected:
  // Every test starts from clip.mov, written from the default recipe and read back into source_,
  // so outputs can be compared with the source's audio. The check that the source has AAC sound
  // means the later audio comparisons mean something; a failed ASSERT here stops the test.
  void SetUp() override {
    MediaTest::SetUp();
    std::string error;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("clip.mov"), recipe_, &error)) << error;
    ASSERT_TRUE(kyxhost_test::ReadClip(Path("clip.mov"), &source_, &error)) << error;
    ASSERT_EQ(source_.audioCodec, "aac");
  }

  // The names in the output folder.
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    // This throws if out/ does not exist, so the tests count on MediaTest creating it.
    for (const auto& entry : std::filesystem::directory_iterator(directory_ / "out"))
      names.push_back(entry.path().filename().string());
    // The names are sorted so the comparison does not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
  }

  // A default recipe; the tests below expect it to give 40 frames of 192x108 at 25 fps, with AAC
  // sound.
  ClipRecipe recipe_;
  ClipFacts source_;
};

TEST_F(ClipRenderTest, EachCodecKeepsLengthSizeRateAndSound) {
  struct Case {
    const char* file;
    const char* arguments;
    const char* decoder;
    bool alpha;
  };
  const Case cases[] = {
      {"hap.mov", "", "hap", true},  // the default for .mov
      {"prores.mov", "--codec prores_4444", "prores", true},
      {"h264.mp4", "--codec h264 --flatten", "h264", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ProcessResult run = Kyxhost("render " + kPlugin + " --input " + Quoted("clip.mov") + " " + c.arguments +
                                " --out " + Quoted(std::string("out/") + c.file), "FX_DEMO_CLOCK=1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");  // not a terminal: no progress line
    EXPECT_NE(run.out.find("rendered 40 frames of 192x108 into"), std::string::npos) << run.out;

    ClipFacts clip;
    std::string error;
    ASSERT_TRUE(kyxhost_test::ReadClip(Path(std::string("out/") + c.file), &clip, &error)) << error;
    EXPECT_EQ(clip.videoCodec, c.decoder);
    EXPECT_EQ(clip.pictures.size(), 40u);
    EXPECT_EQ(clip.width, 192);
    EXPECT_EQ(clip.height, 108);
    // av_cmp_q compares the rates as values, so any fraction equal to 25 passes.
    EXPECT_EQ(av_cmp_q(clip.frameRate, AVRational{25, 1}), 0) << clip.frameRate.num << "/" << clip.frameRate.den;
    EXPECT_EQ(clip.audioCodec, "aac");
    // An equal packet count and digest show that the audio was copied, not re-encoded.
    EXPECT_EQ(clip.audioPackets, source_.audioPackets);
    EXPECT_EQ(clip.audioDigest, source_.audioDigest);
    EXPECT_EQ(clip.hasAlpha, c.alpha);
    if (c.alpha && !clip.pictures.empty()) {
      // The orb sits in the middle; the corners show the input, which is
      // transparent there (the half-transparent square is bottom-left).
      int transparentFrames = 0, centreShown = 0;
      // A frame counts only if all three checked corners are fully transparent, and every one of
      // the 40 frames must count. The centre only has to show something in at least one frame.
      for (const Image& picture : clip.pictures) {
        transparentFrames += picture.Pixel(191, 107)[3] == 0 && picture.Pixel(191, 0)[3] == 0 &&
                             picture.Pixel(0, 107)[3] == 0;
        centreShown += picture.Pixel(96, 54)[3] > 0;
      }
      EXPECT_EQ(transparentFrames, 40);
      EXPECT_GT(centreShown, 0);
    }
  }
}

TEST_F(ClipRenderTest, APassThroughKeepsPicturesAndTimes) {
  // The fixture plugin passes its input through: a near-lossless clip must
  // give back the source pictures the right way up, with their own times.
  const ClipRecipe recipe = kyxhost_test::UnevenTimesRecipe();
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("vfr.mov"), recipe, &error)) << error;
  ProcessResult run = Kyxhost("render " + kFixture + " --input " + Quoted("vfr.mov") +
                              " --codec prores_4444 --out " + Quoted("out/pass.mov"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ClipFacts clip;
  ASSERT_TRUE(kyxhost_test::ReadClip(Path("out/pass.mov"), &clip, &error)) << error;
  ASSERT_EQ(clip.pictures.size(), 5u);
  // An empty audio codec means the output has no audio stream.
  EXPECT_EQ(clip.audioCodec, "");
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(f);
    // Each picture keeps its own time to within 1 ms of the recipe, so uneven gaps are not evened
    // out.
    EXPECT_NEAR(clip.seconds[f], recipe.millis[f] / 1000.0, 1e-3);
    const Image expected = kyxhost_test::TestPicture(recipe, f);
    int worst = 0;
    // The loop steps over RGBA pixels four bytes at a time. Alpha is compared everywhere, colour
    // only where the expected pixel is opaque.
    for (std::size_t i = 0; i < expected.rgba.size(); i += 4) {
      int alpha = expected.rgba[i + 3];
      worst = std::max(worst, std::abs(alpha - clip.pictures[f].rgba[i + 3]));
      if (alpha == 255)  // colour is only exact where the picture is opaque
        for (int k = 0; k < 3; ++k)
          worst = std::max(worst, std::abs(expected.rgba[i + k] - clip.pictures[f].rgba[i + k]));
    }
    EXPECT_LE(worst, 4);  // 8-bit RGB through 10-bit 4:4:4 and back
  }
}

TEST_F(ClipRenderTest, AProgressLineShowsOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs script(1) to make a terminal";
  // script -qec runs kyxhost under a pseudo-terminal, with /dev/null as the typescript file. What
  // the terminal showed is redirected to terminal.txt, carriage returns included.
  const std::string command = "script -qec \"'" KYXHOST_EXECUTABLE "' render " + kFixture + " --input " +
                              Quoted("clip.mov") + " --out " + Quoted("out/p.mov") + "\" /dev/null >" +
                              Quoted("terminal.txt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(Path("terminal.txt"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string shown = text.str();
  // The progress line is rewritten in place with a leading carriage return; its last update must
  // reach 40/40.
  EXPECT_NE(shown.find("\rframe 40/40, "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" fps, 0:00 left"), std::string::npos) << shown;
  EXPECT_NE(shown.find("rendered 40 frames of 192x108 into"), std::string::npos) << shown;
}

TEST_F(ClipRenderTest, RefusalsSayWhyAndLeaveNoFile) {
  // A file with a video name but text inside, so opening it as a video fails.
  std::ofstream(directory_ / "notes.mov") << "not a video at all";
  const std::string clip = " --input " + Quoted("clip.mov");
  struct Case {
    const char* name;
    std::string arguments;
    std::string shell;
    int exitCode;
    std::string message;
  };
  // Bad arguments or inputs exit with 2; the disk-full case exits with 4.
  const Case cases[] = {
      {"missing input", " --input " + Quoted("none.mov") + " --out " + Quoted("out/a.mov"), "", 2,
       "kyxhost: no such input: " + Path("none.mov") +
           " (give a video, a PNG file, a directory of PNG files, \"camera\" or \"performer\")\n"},
      {"not a video", " --input " + Quoted("notes.mov") + " --out " + Quoted("out/a.mov"), "", 2,
       "kyxhost: " + Path("notes.mov") + " is not a video kyxhost can read (Invalid data found when processing input)\n"},
      {"unknown codec", clip + " --codec vp9 --out " + Quoted("out/a.mov"), "", 2,
       "kyxhost: unknown codec \"vp9\" (use hap_alpha, prores_4444 or h264)\n"},
      {"missing output folder", clip + " --out " + Quoted("out/none/a.mov"), "", 2,
       "kyxhost: the output folder " + Path("out/none") + " does not exist\n"},
      {"alpha in a codec without it", clip + " --codec h264 --out " + Quoted("out/a.mp4"), "", 2,
       "kyxhost: h264 cannot carry alpha and the input has it: use --codec hap_alpha or prores_4444 in a .mov, or "
       "add --flatten to lay the picture over black\n"},
      {"codec the container cannot carry", clip + " --codec hap_alpha --out " + Quoted("out/a.mp4"), "", 2,
       "kyxhost: a .mp4 file cannot carry hap_alpha (a .mov can)\n"},
      {"no camera", " --input camera:/dev/no-such-camera --out " + Quoted("out/a.mov"), "", 2,
       "kyxhost: cannot open the camera /dev/no-such-camera: No such file or directory\n"},
      // A disk that fills up a few frames in: a file-size limit of 32 KiB
      // (which kyxhost keeps from ending it).
      {"disk full", clip + " --out " + Quoted("out/a.mov"), "ulimit -f 64;", 4,
       "kyxhost: cannot write " + Path("out/a.mov") + ": File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture plugin: each case needs only a plugin that loads and draws.
    ProcessResult run = Kyxhost("render " + kFixture + c.arguments, c.shell);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(OwnLines(run.err), c.message);  // one line of its own
    // This runs after every case, the disk-full one included, where a partly written file must be
    // gone as well.
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{}) << "nothing under the final name, no temporary file";
  }
}

}  // namespace

namespace {

// The four-letter names of the top-level boxes of an MP4 or QuickTime file, in order.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> boxes;
  unsigned char head[16];
  std::uint64_t at = 0;
  // Each pass seeks to the next box and reads its 8-byte header: a 32-bit big-endian size, then
  // the four-letter type.
  while (in.seekg(static_cast<std::streamoff>(at)) && in.read(reinterpret_cast<char*>(head), 8)) {
    // head[0] is widened to 64 bits before shifting, so a size with the top bit set does not
    // overflow.
    std::uint64_t size = (std::uint64_t{head[0]} << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
    boxes.emplace_back(reinterpret_cast<char*>(head) + 4, 4);
    // A size of 1 means a 64-bit size follows in the next 8 bytes of the header.
    if (size == 1 && in.read(reinterpret_cast<char*>(head) + 8, 8)) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | head[i];
    }
    // A size below 8 (0 included) could not move past its own header, so the walk stops there
    // instead of looping.
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

class ClipSoundTest : public kyxhost_test::MediaTest {};

TEST_F(ClipSoundTest, SoundIsCopiedWhereItFitsAndReEncodedWhereItDoesNot) {
  struct Source {
    const char* file;
    const char* container;
    const char* video;
    const char* pixels;
    const char* audio;
    int audioStreams;
  };
  const Source sources[] = {
      {"vp9-opus.webm", "webm", "libvpx-vp9", "yuv420p", "libopus", 1},
      {"png-flac.mkv", "matroska", "png", "rgba", "flac", 1},
      {"png-adpcm.mov", "mov", "png", "rgba", "adpcm_ima_qt", 1},
      {"png-aac.mov", "mov", "png", "rgba", "aac", 1},
      {"two-flac.mkv", "matroska", "png", "rgba", "flac", 2},
  };
  // Keeps each source's facts, keyed by file name, so each case can compare its output's audio
  // with them.
  std::map<std::string, ClipFacts> read;
  for (const Source& s : sources) {
    ClipRecipe recipe;
    recipe.frames = 10;
    recipe.container = s.container;
    recipe.codec = s.video;
    recipe.pixelFormat = s.pixels;
    recipe.audioCodec = s.audio;
    recipe.audioStreams = s.audioStreams;
    std::string error;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path(s.file), recipe, &error)) << s.file << ": " << error;
    ASSERT_TRUE(kyxhost_test::ReadClip(Path(s.file), &read[s.file], &error)) << error;
  }
  struct Case {
    const char* from;
    const char* out;
    const char* arguments;
    const char* audio;  // in the clip
    bool copied;
    std::vector<std::string> notes;
  };
  auto reencoded = [](const char* codec, const char* extension, const char* into) {
    return std::string("kyxhost: note: the input's audio (") + codec + ") cannot go into a " + extension +
           " file as it is: it is re-encoded as " + into;
  };
  const std::string twoStreams = "kyxhost: note: the input has 2 audio streams: the clip carries one, stream 1 (flac)";
  const std::string noAlpha =
      "kyxhost: note: h264 has no alpha: where the effect leaves the picture transparent, it is laid over black";
  // Audio is copied when the output container takes its codec as it is. Otherwise it is
  // re-encoded: as aac for .mov and .mp4 here, and as pcm_s16le for .mkv. b.mp4 needs no --flatten
  // because the VP9 source is opaque; h264 only gives a note.
  const Case cases[] = {
      {"vp9-opus.webm", "a.mov", "", "aac", false, {reencoded("opus", ".mov", "aac")}},
      {"vp9-opus.webm", "b.mp4", "", "opus", true, {noAlpha}},
      {"vp9-opus.webm", "c.mkv", "", "opus", true, {}},
      {"png-flac.mkv", "d.mov", "--codec prores_4444", "aac", false, {reencoded("flac", ".mov", "aac")}},
      {"png-flac.mkv", "e.mp4", "--flatten", "aac", false, {reencoded("flac", ".mp4", "aac")}},
      {"png-flac.mkv", "f.mkv", "", "flac", true, {}},
      {"png-adpcm.mov", "g.mkv", "", "pcm_s16le", false, {reencoded("adpcm_ima_qt", ".mkv", "pcm_s16le")}},
      {"png-adpcm.mov", "h.mov", "", "adpcm_ima_qt", true, {}},
      {"png-aac.mov", "i.mp4", "--flatten", "aac", true, {}},
      // A second audio stream cannot follow: the clip says which one it carries.
      {"two-flac.mkv", "j.mkv", "", "flac", true, {twoStreams}},
      {"two-flac.mkv", "k.mov", "", "aac", false, {twoStreams, reencoded("flac", ".mov", "aac")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " into " + c.out);
    const std::string out = std::string("out/") + c.out;
    ProcessResult run = Kyxhost("render " + kFixture + " --input " + Quoted(c.from) + " " + c.arguments + " --out " +
                                Quoted(out));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(kyxhost_test::OwnLineList(run.err), c.notes);
    EXPECT_NE(run.out.find(c.copied ? ", audio copied" : std::string(", audio re-encoded as ") + c.audio),
              std::string::npos)
        << run.out;
    ClipFacts clip;
    std::string error;
    ASSERT_TRUE(kyxhost_test::ReadClip(Path(out), &clip, &error)) << error;
    EXPECT_EQ(clip.pictures.size(), 10u);
    EXPECT_EQ(clip.audioCodec, c.audio);
    const ClipFacts& source = read[c.from];
    // Packets and digest are compared only for copies; a re-encode changes both.
    if (c.copied) {
      EXPECT_EQ(clip.audioPackets, source.audioPackets);
      EXPECT_EQ(clip.audioDigest, source.audioDigest);
    }
    // The test tone, a 440 Hz sine at 0.3 of full scale, whatever the codec.
    EXPECT_NEAR(clip.audioRms, 0.3 / std::sqrt(2.0), 0.01);
    // A 440 Hz sine crosses zero twice per cycle, which gives 880 crossings per second.
    EXPECT_NEAR(clip.audioCrossingsPerSecond, 880.0, 40.0);
    // As long as the source's sound (whole FLAC frames of 96 ms make it
    // longer than the pictures), give or take an encoder's frame.
    EXPECT_NEAR(clip.audioSeconds, source.audioSeconds, 0.03);
  }

  // `bench --input` writes the same clip as a render, sound and all.
  ProcessResult bench = Kyxhost("bench " + kFixture + " --input " + Quoted("png-flac.mkv") + " --frames 4 --warmup 1 --rounds 2");
  // Only the exit code is checked: the bench must get through a FLAC source in Matroska.
  EXPECT_EQ(bench.exitCode, 0) << bench.err;
}

TEST_F(ClipSoundTest, ClipsCarryTheirColourTagsAndAnMp4ItsIndexInFront) {
  struct Case {
    const char* out;
    const char* arguments;
    AVColorRange range;  // a .mov's colour tag has no place for it
    bool indexFirst;
  };
  const Case cases[] = {
      {"hap.mov", "", AVCOL_RANGE_UNSPECIFIED, false},
      {"prores.mov", "--codec prores_4444", AVCOL_RANGE_UNSPECIFIED, false},
      {"prores.mkv", "", AVCOL_RANGE_MPEG, false},
      {"h264.mp4", "--flatten", AVCOL_RANGE_MPEG, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const std::string out = std::string("out/") + c.out;
    ProcessResult run = Kyxhost("render " + kFixture + " --size 64x36 --frames 2 " + c.arguments + " --out " + Quoted(out));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ClipFacts clip;
    std::string error;
    ASSERT_TRUE(kyxhost_test::ReadClip(Path(out), &clip, &error)) << error;
    EXPECT_EQ(clip.colorSpace, AVCOL_SPC_BT709);
    EXPECT_EQ(clip.colorPrimaries, AVCOL_PRI_BT709);
    EXPECT_EQ(clip.colorTransfer, AVCOL_TRC_BT709);
    EXPECT_EQ(clip.colorRange, c.range);
    EXPECT_EQ(clip.frameColorSpace, AVCOL_SPC_BT709);
    EXPECT_EQ(clip.frameColorPrimaries, AVCOL_PRI_BT709);
    EXPECT_EQ(clip.frameColorTransfer, AVCOL_TRC_BT709);
    // Matroska has no boxes, so the index-order check is for .mov and .mp4 only.
    if (std::string(c.out).find(".mkv") == std::string::npos) {
      const std::vector<std::string> boxes = TopLevelBoxes(Path(out));
      const auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
      ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end());
      // Iterator order is file order. An .mp4 must have moov before mdat, and a .mov after it.
      EXPECT_EQ(moov < mdat, c.indexFirst);
    }
  }
}

}  // namespace
