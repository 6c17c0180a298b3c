// kyxhost's rules for what it reads, each pinned from both sides on a small
// fixture: the margin of a clip cut short, how alpha is judged, PNG files of
// every kind, the note for an opaque input meeting a mask read from alpha,
// and how timing commands and a closed standard output end.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

#include "tests/media/MediaTestDirectory.h"
#include "tests/media/SignalledRun.h"
#include "tests/media/TestClip.h"
#include "tools/kyxhost/commands/OpenInputSource.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace {

namespace fs = std::filesystem;
using kyxhost::Image;
using kyxhost::InputSource;
using kyxhost_test::ClipFacts;
using kyxhost_test::ClipRecipe;
using kyxhost_test::OwnLines;
using kyxhost_test::ProcessResult;

// The plugin path is wrapped in single quotes so that, spliced into a command line for the shell,
// a path with spaces stays one word; kMoonpearl below is quoted the same way.
const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";
const std::string kMoonpearl = std::string("'") + KYX_MOONPEARL_PLUGIN + "'";

// Where each packet of the video stream starts in the file, in order.
std::vector<std::int64_t> PacketPositions(const std::string& path) {
  // Reads every packet in file order and keeps each packet's byte offset. If the file fails to
  // open, the list is empty, and the caller's size check then fails.
  std::vector<std::int64_t> positions;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return positions;
  // The result is not checked; packets are read whether or not stream information was found.
  avformat_find_stream_info(format, nullptr);
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    positions.push_back(packet->pos);
    // Unreferencing after each read lets the same packet be filled again by the next
    // av_read_frame.
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return positions;
}

// Every picture of `input` until its end; the notes it has then.
std::size_t ReadToTheEnd(InputSource& input, std::string* notes) {
  // Counts the pictures Next hands over until it returns anything other than kFrame, so an end and
  // an error both stop the count. The cap of 1000 bounds the loop if an input never ends.
  Image picture;
  std::size_t count = 0;
  std::string error;
  for (int i = 0; i < 1000; ++i) {
    double fromStart = 0.0;
    if (input.Next(i, 0.0, 0, 0, &picture, &fromStart, &error) != InputSource::Status::kFrame) break;
    ++count;
  }
  // The notes are gathered only after reading, since a cut-short warning can only be known once
  // the end is hit. Clearing first leaves the caller's string holding this input's notes alone.
  notes->clear();
  for (const std::string& note : input.Notes()) *notes += note + "\n";
  return count;
}

// Adds nothing to MediaTest, whose directory_, Path, Quoted, Kyxhost and Run the tests below use.
class InputJudgementTest : public kyxhost_test::MediaTest {};

TEST_F(InputJudgementTest, ACutShortFileWarnsOnlyPastThreeFramesOrTwoPercent) {
  struct Case {
    const char* name;
    int frames;  // declared
    int kept;    // pictures left whole in the file
    bool warned;
  };
  // Warns only when the shortfall exceeds both three frames and 2 % of the declared count. With 40
  // frames, 2 % is 0.8, so three missing is quiet and four warns. With 200 frames, 2 % is four, so
  // four is quiet and five warns.
  const Case cases[] = {
      {"three short of 40", 40, 37, false},
      {"four short of 40", 40, 36, true},
      // 2 % of 200 is four frames, more than three.
      {"four short of 200", 200, 196, false},
      {"five short of 200", 200, 195, true},
  };
  // Each case writes its own whole clip, so each cut depends only on its own frame count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipRecipe recipe;
    recipe.width = 16, recipe.height = 8, recipe.frames = c.frames, recipe.audio = false;
    recipe.indexAtFront = true;  // the pictures fill the rest of the file, in order
    std::string error;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("whole.mov"), recipe, &error)) << error;
    const std::vector<std::int64_t> positions = PacketPositions(Path("whole.mov"));
    ASSERT_EQ(positions.size(), static_cast<std::size_t>(c.frames));
    fs::copy_file(Path("whole.mov"), Path("cut.mov"), fs::copy_options::overwrite_existing);
    // Truncating at the byte where packet `kept` begins leaves packets 0 to kept-1 whole and
    // nothing after them. For example, kept = 36 cuts where the 37th picture starts.
    fs::resize_file(Path("cut.mov"), static_cast<std::uintmax_t>(positions[static_cast<std::size_t>(c.kept)]));

    std::unique_ptr<InputSource> input = kyxhost::OpenInputSource(Path("cut.mov"), &error);
    ASSERT_TRUE(input) << error;
    std::string notes;
    EXPECT_EQ(ReadToTheEnd(*input, &notes), static_cast<std::size_t>(c.kept));
    // An unwarned cut must leave no notes at all, not merely no warning.
    if (!c.warned) {
      EXPECT_EQ(notes, "");
      continue;
    }
    char seconds[64];
    // The note gives times at 25 frames per second. Four short of 40 reads " (1.44 s of 1.60 s)",
    // and five short of 200 reads " (7.80 s of 8.00 s)".
    std::snprintf(seconds, sizeof seconds, " (%.2f s of %.2f s)", c.kept / 25.0, c.frames / 25.0);
    EXPECT_EQ(notes, "warning: " + Path("cut.mov") + " ended after " + std::to_string(c.kept) + " of the " +
                         std::to_string(c.frames) + " frames it declares" + seconds +
                         "; it may be cut short or damaged, and only the " + std::to_string(c.kept) +
                         " that could be read are rendered\n");
  }
}

TEST_F(InputJudgementTest, AFolderOfFramesBakesIntoAClipAtThirtyUnlessToldOtherwise) {
  fs::create_directories(directory_ / "seq");
  Image picture(16, 8);
  std::string error;
  for (int i = 1; i <= 12; ++i) {
    // Frame i gets red 20 * i, from 20 up to 240, so each output picture shows which file it came
    // from. The names f1 to f12 must come out in natural order, f2 before f10, not in byte order.
    for (std::size_t p = 0; p < picture.rgba.size(); p += 4) picture.rgba[p] = static_cast<std::uint8_t>(20 * i), picture.rgba[p + 3] = 255;
    ASSERT_TRUE(kyxhost::WritePng(Path("seq/f" + std::to_string(i) + ".png"), picture, &error)) << error;
  }
  struct Case {
    const char* arguments;
    AVRational rate;
  };
  // With no arguments the rate must be 30/1; --fps 12 replaces it.
  const Case cases[] = {{"", {30, 1}}, {"--fps 12", {12, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Removing the last case's output means the clip read below comes from this run only.
    fs::remove(directory_ / "out" / "seq.mov");
    ProcessResult run = Kyxhost("render " + kFixture + " --input " + Quoted("seq") + " " + c.arguments +
                                " --codec prores_4444 --out " + Quoted("out/seq.mov"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ClipFacts facts;
    ASSERT_TRUE(kyxhost_test::ReadClip(Path("out/seq.mov"), &facts, &error)) << error;
    EXPECT_EQ(av_cmp_q(facts.frameRate, c.rate), 0) << facts.frameRate.num << "/" << facts.frameRate.den;
    ASSERT_EQ(facts.pictures.size(), 12u);  // every frame, in natural order
    for (int f = 0; f < 12; ++f) EXPECT_EQ(facts.pictures[f].Pixel(3, 3)[0], 20 * (f + 1)) << f;
    ASSERT_FALSE(facts.seconds.empty());
    // The last picture starts eleven frame durations in: 11/30 ≈ 0.367 s at 30 frames per second,
    // 11/12 ≈ 0.917 s at 12.
    EXPECT_NEAR(facts.seconds.back(), 11.0 * c.rate.den / c.rate.num, 1e-3);
  }
}

// A PNG written by libpng itself, rows top-down as stored.
struct RawPng {
  int width = 0, height = 0;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  // Row length is taken as bytes.size() / height. A 7x5 16-bit RGB ramp has 210 bytes, so each row
  // is 42 bytes.
  std::vector<std::uint8_t> bytes;  // all rows, each rowBytes long
  std::vector<png_color> palette;
  // Alpha for the first entries of the palette, in order. Under PNG's rules, entries past its end
  // stay opaque.
  std::vector<png_byte> paletteAlpha;  // tRNS of a palette
};

bool WriteRawPng(const std::string& path, const RawPng& raw) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On any libpng error, control jumps back here with the structs still alive. They are destroyed
  // and the file closed before failing. The jump point must be set before the first libpng call
  // that can fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, raw.width, raw.height, raw.bitDepth, raw.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette is set only when one is given; a palette-type PNG cannot be written without one.
  if (!raw.palette.empty()) png_set_PLTE(png, info, raw.palette.data(), static_cast<int>(raw.palette.size()));
  if (!raw.paletteAlpha.empty())
    png_set_tRNS(png, info, raw.paletteAlpha.data(), static_cast<int>(raw.paletteAlpha.size()), nullptr);
  png_write_info(png, info);
  // Each row is written from its offset in the flat buffer. With the palette fixture, 24 bytes
  // over 4 rows gives 6 one-byte indices per row.
  const std::size_t rowBytes = raw.bytes.size() / raw.height;
  for (int y = 0; y < raw.height; ++y) png_write_row(png, raw.bytes.data() + y * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return true;
}

// `channels` samples per pixel of `bitDepth` bits, big-endian at 16, a
// different value in every sample.
RawPng Ramp(int colorType, int channels, int bitDepth) {
  RawPng raw;
  raw.width = 7, raw.height = 5, raw.colorType = colorType, raw.bitDepth = bitDepth;
  // One byte per sample at 8 bits, two at 16.
  const int bytesPerSample = bitDepth / 8;
  for (int y = 0; y < raw.height; ++y)
    for (int x = 0; x < raw.width; ++x)
      for (int c = 0; c < channels; ++c) {
        // The unsigned arithmetic wraps modulo 2^32. The shift keeps only the top bitDepth bits,
        // so at 8 bits the shift is 24 and every value is below 256.
        const unsigned value = (x * 9157u + y * 4099u + c * 23311u) * 2654435761u >> (32 - bitDepth);
        if (bytesPerSample == 2) raw.bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        raw.bytes.push_back(static_cast<std::uint8_t>(value));
      }
  return raw;
}

// The picture FFmpeg's PNG decoder makes of `path`, straight RGBA, rows
// bottom-up; 16-bit samples v become round(v * 255 / 65535). Empty when the
// decoder gives a format this model does not know.
Image FfmpegPicture(const std::string& path) {
  Image picture;
  AVFormatContext* format = nullptr;
  // An empty picture on an open failure; the test asserts it is not empty.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return picture;
  avformat_find_stream_info(format, nullptr);
  // Stream 0 is taken as the picture, which a PNG file read through libavformat provides.
  const AVCodec* codec = avcodec_find_decoder(format->streams[0]->codecpar->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, format->streams[0]->codecpar);
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool decoded = false;
  // Feeds packets one at a time and asks for a frame after each. A refusal means "send more", so
  // reading continues until one frame arrives or packets run out.
  while (!decoded && av_read_frame(format, packet) >= 0) {
    avcodec_send_packet(decoder, packet);
    decoded = avcodec_receive_frame(decoder, frame) == 0;
    av_packet_unref(packet);
  }
  if (decoded) {
    // Joins two big-endian bytes and scales to 0 to 255, rounding by adding 32767 before the
    // division. For example, 32768 gives (8355840 + 32767) / 65535 = 128, and 65535 gives 255.
    auto sixteen = [](const std::uint8_t* p) { return static_cast<std::uint8_t>(((p[0] << 8 | p[1]) * 255 + 32767) / 65535); };
    picture = Image(frame->width, frame->height);
    for (int y = 0; y < frame->height; ++y)
      for (int x = 0; x < frame->width; ++x) {
        const std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
        // FFmpeg rows run top-down while Image rows count from the bottom, so decoded row y goes
        // to row height - 1 - y.
        std::uint8_t* out = picture.Pixel(x, frame->height - 1 - y);
        switch (frame->format) {
          // Six bytes per pixel, two per channel, with opaque alpha added.
          case AV_PIX_FMT_RGB48BE: for (int c = 0; c < 3; ++c) out[c] = sixteen(row + x * 6 + c * 2); out[3] = 255; break;
          case AV_PIX_FMT_RGBA64BE: for (int c = 0; c < 4; ++c) out[c] = sixteen(row + x * 8 + c * 2); break;
          case AV_PIX_FMT_GRAY16BE: out[0] = out[1] = out[2] = sixteen(row + x * 2), out[3] = 255; break;
          // One grey sample and one alpha sample, two bytes each, four per pixel; the grey goes to
          // all three colour channels.
          case AV_PIX_FMT_YA16BE: out[0] = out[1] = out[2] = sixteen(row + x * 4), out[3] = sixteen(row + x * 4 + 2); break;
          case AV_PIX_FMT_RGB24: for (int c = 0; c < 3; ++c) out[c] = row[x * 3 + c]; out[3] = 255; break;
          case AV_PIX_FMT_PAL8: {
            std::uint32_t entry;
            // The palette sits in data[1] as one 32-bit word per entry, and the index byte selects
            // the entry.
            std::memcpy(&entry, frame->data[1] + 4 * row[x], 4);  // A R G B from the top byte down
            out[0] = entry >> 16 & 255, out[1] = entry >> 8 & 255, out[2] = entry & 255, out[3] = entry >> 24;
            break;
          }
          // An unknown format empties the picture. Setting x and y past their bounds ends both
          // loops, so the ReadPng comparison is not made against a half-filled image.
          default: picture = Image(); x = frame->width, y = frame->height;
        }
      }
  }
  // The FFmpeg objects are freed whether or not a frame was decoded.
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return picture;
}

TEST_F(InputJudgementTest, PngsOfEveryKindReadAsFfmpegDecodesThem) {
  RawPng palette;
  palette.width = 6, palette.height = 4, palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{255, 0, 0}, {0, 200, 0}, {10, 20, 250}, {128, 128, 128}};
  // i * 7 % 4 runs 0, 3, 2, 1, 0, ..., so all four entries appear, and neighbouring pixels differ.
  for (int i = 0; i < 24; ++i) palette.bytes.push_back(static_cast<std::uint8_t>(i * 7 % 4));
  RawPng translucentPalette = palette;
  // Entry 0 is opaque, entry 1 fully transparent and entry 2 at 77 of 255.
  translucentPalette.paletteAlpha = {255, 0, 77};  // the fourth entry stays opaque
  struct Case {
    const char* name;
    RawPng png;
    bool alphaChannel;
  };
  const Case cases[] = {
      {"16-bit RGB", Ramp(PNG_COLOR_TYPE_RGB, 3, 16), false},
      {"16-bit RGBA", Ramp(PNG_COLOR_TYPE_RGB_ALPHA, 4, 16), true},
      {"16-bit grey", Ramp(PNG_COLOR_TYPE_GRAY, 1, 16), false},
      {"16-bit grey and alpha", Ramp(PNG_COLOR_TYPE_GRAY_ALPHA, 2, 16), true},
      {"8-bit RGB", Ramp(PNG_COLOR_TYPE_RGB, 3, 8), false},
      {"a palette", palette, false},
      {"a palette with transparent entries", translucentPalette, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteRawPng(Path("picture.png"), c.png));
    Image ours;
    std::string error;
    // Seeded with the opposite of the expected answer, so the check below passes only if ReadPng
    // writes the flag.
    bool alphaChannel = !c.alphaChannel;
    ASSERT_TRUE(kyxhost::ReadPng(Path("picture.png"), &ours, &error, &alphaChannel)) << error;
    EXPECT_EQ(alphaChannel, c.alphaChannel);
    const Image ffmpeg = FfmpegPicture(Path("picture.png"));
    ASSERT_FALSE(ffmpeg.Empty());
    ASSERT_EQ(ours.width, ffmpeg.width);
    ASSERT_EQ(ours.height, ffmpeg.height);
    // Requires byte-for-byte equality. The reader's 16-to-8-bit rounding must therefore match
    // round(v * 255 / 65535), and colours under transparent palette entries must stay straight, as
    // FfmpegPicture leaves them.
    EXPECT_TRUE(ours.rgba == ffmpeg.rgba);
  }
}

TEST_F(InputJudgementTest, AlphaIsJudgedByTheFormatAndAStillByItsPixels) {
  Image opaque(16, 8), holed(16, 8);
  for (std::size_t i = 0; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 200, opaque.rgba[i + 3] = 255;
  holed = opaque;
  // A still is judged by its pixels: one alpha of 254 among 255s is enough to count as having
  // alpha.
  holed.Pixel(3, 3)[3] = 254;  // one pixel not quite opaque
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path("rgb.png"), opaque, "png", "rgb24", &error)) << error;
  ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path("rgba-opaque.png"), opaque, "png", "rgba", &error)) << error;
  ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path("rgba-holed.png"), holed, "png", "rgba", &error)) << error;
  ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path("rgb.tiff"), opaque, "tiff", "rgb24", &error)) << error;
  ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path("rgba-opaque.tiff"), opaque, "tiff", "rgba", &error)) << error;
  ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path("rgba-holed.tiff"), holed, "tiff", "rgba", &error)) << error;
  // A sequence is judged by its first file's format. rgba-frames holds only opaque pixels, yet it
  // must still count as having alpha.
  for (const char* folder : {"rgb-frames", "rgba-frames"}) {
    fs::create_directories(directory_ / folder);
    for (const char* name : {"f1.png", "f2.png"})
      ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path(std::string(folder) + "/" + name), opaque, "png",
                                                 folder[3] == 'a' ? "rgba" : "rgb24", &error))
          << error;
  }
  for (const char* format : {"rgba", "yuv420p"}) {
    ClipRecipe recipe;
    recipe.width = 16, recipe.height = 8, recipe.frames = 2, recipe.audio = false;
    recipe.picture = [&](int) { return opaque; };
    // The rgba clip is written with the png codec and the yuv420p clip with mpeg4. Their pixels
    // are equally opaque, so only the format tells them apart.
    recipe.codec = *format == 'r' ? "png" : "mpeg4";
    recipe.pixelFormat = format;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path(std::string(format) + ".mov"), recipe, &error)) << error;
  }
  struct Case {
    const char* input;
    bool hasAlpha;
  };
  const Case cases[] = {
      {"rgb.png", false},          {"rgba-opaque.png", false}, {"rgba-holed.png", true},
      {"rgb.tiff", false},         {"rgba-opaque.tiff", false}, {"rgba-holed.tiff", true},
      {"rgb-frames", false},       {"rgba-frames", true},  // a sequence: by its first file's format
      {"yuv420p.mov", false},      {"rgba.mov", true},     // a video: by its format
      {"performer", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // "performer" is passed as it stands rather than made into a path under the test folder.
    const std::string input = std::string(c.input) == "performer" ? c.input : Path(c.input);
    std::unique_ptr<InputSource> source = kyxhost::OpenInputSource(input, &error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->HasAlpha(), c.hasAlpha);
    // A codec without alpha takes what has none and refuses the rest.
    ProcessResult run = Kyxhost("render " + kFixture + " --input '" + input + "' --frames 2 --size 16x8 --out " +
                                Quoted("out/a.mp4"));
    // Exit code 2 with a message naming alpha for inputs judged to have it; 0 for the rest.
    EXPECT_EQ(run.exitCode, c.hasAlpha ? 2 : 0) << run.err;
    if (c.hasAlpha) {
      EXPECT_NE(run.err.find("alpha"), std::string::npos) << run.err;
    }
    // The output is removed so the next case's run starts without it.
    fs::remove(directory_ / "out" / "a.mp4");
  }
}

TEST_F(InputJudgementTest, AnOpaqueInputMeetingAMaskReadFromAlphaGetsANote) {
  Image opaque(32, 16), keyed(32, 16);
  for (std::size_t i = 0; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 200, opaque.rgba[i + 3] = 255;
  // Only the middle 16 of the 32 columns are set to opaque red.
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 24; ++x) keyed.Pixel(x, y)[0] = 200, keyed.Pixel(x, y)[3] = 255;
  std::string error;
  auto clip = [&](const std::string& name, const std::function<Image(int)>& picture, const char* format) {
    ClipRecipe recipe;
    recipe.width = 32, recipe.height = 16, recipe.frames = 12, recipe.audio = false;
    recipe.picture = picture;
    // As above, the pixel format's first letter picks png for rgba and mpeg4 for yuv420p.
    recipe.codec = *format == 'r' ? "png" : "mpeg4";
    recipe.pixelFormat = format;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path(name), recipe, &error)) << error;
  };
  clip("opaque.mov", [&](int) { return opaque; }, "yuv420p");
  clip("opaque-rgba.mov", [&](int) { return opaque; }, "rgba");
  clip("keyed.mov", [&](int) { return keyed; }, "rgba");
  // Opaque through the first ten frames, keyed from the eleventh: judged
  // on the frames a user sees first.
  clip("keyed-late.mov", [&](int f) { return f < 10 ? opaque : keyed; }, "rgba");
  // Keyed from frame index 9 is not noted, but keyed from index 10 is. Together the two cases pin
  // the judged frames to exactly the first ten.
  clip("keyed-in-time.mov", [&](int f) { return f < 9 ? opaque : keyed; }, "rgba");
  const std::string note =
      "kyxhost: note: the input has no alpha, so Mask_Source \"Alpha (KyxAlpha)\" takes the whole frame for the "
      "performer; to cut the performer out, use --param Matte=\"Person (auto)\" or an input keyed with alpha\n";
  struct Case {
    const char* name;
    std::string arguments;
    bool noted;
  };
  const Case cases[] = {
      {"no alpha channel", "--input " + Quoted("opaque.mov"), true},
      {"an alpha channel, opaque", "--input " + Quoted("opaque-rgba.mov"), true},
      {"keyed", "--input " + Quoted("keyed.mov"), false},
      {"keyed after the frames judged", "--input " + Quoted("keyed-late.mov"), true},
      {"keyed within the frames judged", "--input " + Quoted("keyed-in-time.mov"), false},
      {"the person matte chosen", "--input " + Quoted("opaque.mov") + " --param Matte=\"Person (auto)\"", false},
      {"keyed by luma", "--input " + Quoted("opaque.mov") + " --param Mask_Source=\"Luma Key\"", false},
      {"the performer", "--size 32x16 --frames 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole output folder is cleared, because --out names a folder of frames here.
    fs::remove_all(directory_ / "out");
    ProcessResult run = Kyxhost("render " + kMoonpearl + " " + c.arguments + " --out " + Quoted("out/frames"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string err = OwnLines(run.err);
    const std::size_t at = err.find(note);
    EXPECT_EQ(at != std::string::npos, c.noted) << err;
    // After the summary, which is on standard output: the last line.
    if (c.noted) {
      EXPECT_EQ(at + note.size(), err.size()) << err;
    }
  }
  // Without a mask read from alpha, nothing to say.
  ProcessResult fixture = Kyxhost("render " + kFixture + " --input " + Quoted("opaque.mov") + " --out " +
                                  Quoted("out/fixture"));
  ASSERT_EQ(fixture.exitCode, 0) << fixture.err;
  EXPECT_EQ(fixture.err.find("takes the whole frame"), std::string::npos) << fixture.err;
}

TEST_F(InputJudgementTest, AClosedStandardOutputIsReportedAfterTheWholeBake) {
  // The reader is gone long before kyxhost has its context and plugin.
  const std::string rc = Path("rc.txt");
  // kyxhost's standard output is piped into true, which exits without reading, so its writes meet
  // a closed pipe. 3>&2 outside and 2>&3 3>&- inside keep kyxhost's standard error on the
  // collected stream. The exit code goes to rc.txt because the pipeline's own status is true's.
  ProcessResult run = Run("( { '" KYXHOST_EXECUTABLE "' render " + kFixture + " --size 16x16 --frames 3 --out " +
                          Quoted("out/a.mov") + " 2>&3 3>&-; echo $? > '" + rc + "'; } 3>&2 | true )");
  // Exit code 4 marks lost output.
  EXPECT_EQ(kyxhost_test::ReadText(rc), "4\n") << run.err;
  EXPECT_EQ(OwnLines(run.err), "kyxhost: cannot write to standard output: Broken pipe\n");
  ClipFacts facts;
  std::string error;
  // Even with standard output lost, the clip must hold all three frames.
  ASSERT_TRUE(kyxhost_test::ReadClip(Path("out/a.mov"), &facts, &error)) << error;
  EXPECT_EQ(facts.pictures.size(), 3u);

  // Every command that prints its results says so when they are lost; here
  // standard output is closed from the start.
  for (const std::string command : {"info " + kFixture, "bench " + kFixture + " --size 16x16 --frames 2 --warmup 0",
                                    "render " + kFixture + " --size 16x16 --frames 2 --out " + Quoted("out/b.mov")}) {
    SCOPED_TRACE(command);
    // >&- starts the command with standard output closed, so the first write fails with a bad
    // descriptor rather than a broken pipe.
    ProcessResult other = Run("{ '" KYXHOST_EXECUTABLE "' " + command + " >&- ; }");
    EXPECT_EQ(other.exitCode, 4) << other.err;
    EXPECT_EQ(OwnLines(other.err), "kyxhost: cannot write to standard output: Bad file descriptor\n");
  }
}

// Starts kyxhost with `arguments` and the fixture's frame log, sends
// `signal` once the plugin has processed a few frames, and returns how it
// ended. TMPDIR is the scratch folder, so that scratch files show.
ProcessResult InterruptAfterFrames(const fs::path& directory, const std::vector<std::string>& arguments, int signal) {
  kyxhost_test::SignalledRun run;
  run.arguments = arguments;
  run.out = (directory / "stdout.txt").string();
  run.err = (directory / "stderr.txt").string();
  fs::remove(run.out);
  fs::remove(run.err);  // not the last run's frames
  // KYX_FIXTURE_FRAME_LOG makes the fixture print "fixture frame N:" lines to standard error; the
  // condition below waits for frame 5. TMPDIR points scratch files into the test folder, where the
  // bench test looks for them.
  run.environment = {{"KYX_FIXTURE_FRAME_LOG", "1"}, {"TMPDIR", directory.string()}};
  run.signal = signal;
  return kyxhost_test::RunUntilSignalled(
      run, [&] { return kyxhost_test::ReadText(run.err).find("fixture frame 5:") != std::string::npos; });
}

TEST_F(InputJudgementTest, BenchEndsOnASignalLikeARender) {
  ClipRecipe recipe;
  recipe.width = 32, recipe.height = 16, recipe.frames = 200, recipe.audio = false;
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("clip.mov"), recipe, &error)) << error;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int signal;
    int exitCode;
  };
  // 130 and 143 are the shell's 128 plus SIGINT's 2 and SIGTERM's 15. A million frames keeps the
  // run going when the signal lands.
  const Case cases[] = {
      {"Ctrl-C", {"bench", KYXHOST_FIXTURE_PLUGIN, "--size", "32x16", "--frames", "1000000"}, SIGINT, 130},
      {"terminate", {"bench", KYXHOST_FIXTURE_PLUGIN, "--size", "32x16", "--frames", "1000000"}, SIGTERM, 143},
      {"Ctrl-C over a video",
       {"bench", KYXHOST_FIXTURE_PLUGIN, "--input", Path("clip.mov"), "--frames", "190", "--warmup", "0", "--rounds", "1"},
       SIGINT, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult run = InterruptAfterFrames(directory_, c.arguments, c.signal);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::smatch counted;
    const std::string own = OwnLines(run.err);
    EXPECT_TRUE(std::regex_search(own, counted, std::regex("kyxhost: interrupted after ([0-9]+) of ([0-9]+) frames; "
                                                           "nothing measured\n$")))
        << own;
    EXPECT_EQ(run.out, "");  // no figures of a run cut short
    // rfind with position 0 tests for the prefix only. No file named kyxhost-bench-... may be left
    // behind after the signal.
    for (const auto& entry : fs::directory_iterator(directory_))
      EXPECT_EQ(entry.path().filename().string().rfind("kyxhost-bench-", 0), std::string::npos) << entry.path();
  }
}

}  // namespace

namespace {

TEST_F(InputJudgementTest, ACutShortNoteNeverClaimsMoreTimeThanTheWhole) {
  // An AVI declares its length in frames; cut anywhere, what is read stays
  // short of the whole in frames and in the time the note gives.
  for (const char* container : {"avi", "mov", "matroska"}) {
    SCOPED_TRACE(container);
    ClipRecipe recipe;
    // Audio is on here, unlike the earlier clips, so each cut also crosses interleaved audio data.
    recipe.width = 32, recipe.height = 16, recipe.frames = 100, recipe.audio = true;
    recipe.container = container;
    recipe.codec = "mjpeg";
    recipe.pixelFormat = "yuvj420p";
    std::string error;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("whole.clip"), recipe, &error)) << error;
    const std::uintmax_t size = fs::file_size(Path("whole.clip"));
    for (int tenth : {3, 6, 9}) {
      SCOPED_TRACE(tenth);
      fs::copy_file(Path("whole.clip"), Path("cut.clip"), fs::copy_options::overwrite_existing);
      // Cuts at 30 %, 60 % and 90 % of the bytes, wherever those fall among the packets.
      fs::resize_file(Path("cut.clip"), size * tenth / 10);
      std::unique_ptr<InputSource> input = kyxhost::OpenInputSource(Path("cut.clip"), &error);
      if (!input) continue;  // cut before the index it needs
      std::string notes;
      ReadToTheEnd(*input, &notes);
      std::smatch counts;
      // "the" for a declared frame count, "about" for an estimated one; either way the read count
      // must be lower.
      ASSERT_TRUE(std::regex_search(notes, counts, std::regex("ended after ([0-9]+) of (the |about )([0-9]+) frames")))
          << notes;
      EXPECT_LT(std::stoi(counts[1]), std::stoi(counts[3]));
      std::smatch seconds;
      // The times are optional in the note; when present, the part read must be shorter than the
      // whole.
      if (std::regex_search(notes, seconds, std::regex("\\(([0-9.]+) s of ([0-9.]+) s\\)"))) {
        EXPECT_LT(std::stod(seconds[1]), std::stod(seconds[2])) << notes;
        // 100 frames at 25 per second is 4.00 s; the margin allows a whole printed a hundredth
        // lower.
        EXPECT_GE(std::stod(seconds[2]), 3.99) << notes;  // the whole clip, however much is left of it
      }
    }
  }
}

}  // namespace
