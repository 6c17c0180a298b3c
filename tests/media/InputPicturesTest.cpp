// What a video's own description does to the pictures kyxhost reads from it:
// its display matrix, its pixel shape, interlacing, a second video stream, a
// file cut short and a still picture, checked on the pictures themselves.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "tests/media/MediaTestDirectory.h"
#include "tests/media/TestClip.h"
#include "tools/kyxhost/commands/OpenInputSource.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace {

using kyxhost::Image;
using kyxhost::InputSource;
using kyxhost::OpenInputSource;
using kyxhost_test::ClipFacts;
using kyxhost_test::ClipRecipe;
using kyxhost_test::ProcessResult;

const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";

// Four opaque quadrants, named by the first letter of their colour as seen
// on screen: red top left, green top right, blue bottom left, white bottom
// right.
Image Quadrants(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool top = y >= height / 2, left = x < width / 2;  // rows count from the bottom
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = top == left ? 255 : 0;
      p[1] = !left ? 255 : 0;
      p[2] = !top ? 255 : 0;
      p[3] = 255;
    }
  return image;
}

// The colour at the middle of each quadrant, top left, top right, bottom
// left, bottom right, as one letter each ('?' for none of the four).
std::string QuadrantLetters(const Image& picture) {
  std::string letters;
  const int xs[2] = {picture.width / 4, picture.width * 3 / 4};
  const int ys[2] = {picture.height * 3 / 4, picture.height / 4};  // top first; rows count from the bottom
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column) {
      const std::uint8_t* p = picture.Pixel(xs[column], ys[row]);
      auto high = [](int v) { return v > 200; };
      auto low = [](int v) { return v < 55; };
      char letter = '?';
      if (high(p[0]) && low(p[1]) && low(p[2])) letter = 'R';
      if (low(p[0]) && high(p[1]) && low(p[2])) letter = 'G';
      if (low(p[0]) && low(p[1]) && high(p[2])) letter = 'B';
      if (high(p[0]) && high(p[1]) && high(p[2])) letter = 'W';
      letters += letter;
    }
  return letters;
}

std::vector<std::int32_t> Matrix(double clockwiseDegrees, bool mirrored) {
  std::vector<std::int32_t> m(9);
  av_display_rotation_set(m.data(), clockwiseDegrees);  // FFmpeg's "set" turns clockwise
  av_display_matrix_flip(m.data(), mirrored ? 1 : 0, 0);
  return m;
}

struct Decoded {
  std::vector<Image> pictures;
  InputSource::Status last = InputSource::Status::kFrame;
  std::string error;
};

Decoded DecodeAll(InputSource& input, int limit = 100) {
  Decoded d;
  Image picture;
  for (int i = 0; i < limit; ++i) {
    double fromStart = 0.0;
    d.last = input.Next(i, 0.0, 0, 0, &picture, &fromStart, &d.error);
    if (d.last != InputSource::Status::kFrame) break;
    d.pictures.push_back(picture);
  }
  return d;
}

using kyxhost_test::OwnLines;

std::string Joined(const std::vector<std::string>& notes) {
  std::string all;
  for (const std::string& n : notes) all += n + "\n";
  return all;
}

class InputPicturesTest : public kyxhost_test::MediaTest {
 protected:
  // A quadrant clip, `width` x `height` as stored, changed by `change`.
  std::string WriteQuadrantClip(const std::string& name, int width, int height,
                                const std::function<void(ClipRecipe&)>& change = {}) {
    ClipRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frames = 3;
    recipe.audio = false;
    recipe.picture = [width, height](int) { return Quadrants(width, height); };
    if (change) change(recipe);
    std::string error;
    EXPECT_TRUE(kyxhost_test::WriteTestClip(Path(name), recipe, &error)) << error;
    return Path(name);
  }
};

TEST_F(InputPicturesTest, PicturesAreShownAsTheStreamDescribesThem) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> matrix;
    AVRational pixelAspect;
    bool squarePixels;  // false: the output size is fixed (--size)
    int width, height;  // as shown
    const char* quadrants;
    const char* note;  // in the input's notes; empty: no notes at all
  };
  const Case cases[] = {
      {"as stored", {}, {0, 1}, true, 48, 36, "RGBW", ""},
      {"upright matrix", Matrix(0, false), {0, 1}, true, 48, 36, "RGBW", ""},
      {"phone held upright", Matrix(90, false), {0, 1}, true, 36, 48, "BRWG", "rotated 90° clockwise, shown at 36x48"},
      {"upside down", Matrix(180, false), {0, 1}, true, 48, 36, "WBGR", "rotated 180°, shown at 48x36"},
      {"turned the other way", Matrix(270, false), {0, 1}, true, 36, 48, "GWRB", "rotated 90° counterclockwise"},
      {"selfie mirror", Matrix(0, true), {0, 1}, true, 48, 36, "GRWB", "mirrored left to right"},
      {"turned and mirrored", Matrix(90, true), {0, 1}, true, 36, 48, "RBGW",
       "rotated 90° clockwise and then mirrored left to right"},
      {"a turn between quarters", Matrix(45, false), {0, 1}, true, 48, 36, "RGBW", "turn of 45° clockwise"},
      // Within a degree of a quarter turn, the quarter turn; past it, none.
      {"a quarter turn less a little", Matrix(89.2, false), {0, 1}, true, 36, 48, "BRWG", "rotated 90° clockwise"},
      {"a quarter turn less a degree and more", Matrix(88.8, false), {0, 1}, true, 48, 36, "RGBW",
       "turn of 89° clockwise"},
      {"wide pixels", {}, {4, 3}, true, 64, 36, "RGBW", "48x36 with 4:3 pixels is shown at 64x36"},
      {"narrow pixels", {}, {2, 3}, true, 32, 36, "RGBW", "48x36 with 2:3 pixels is shown at 32x36"},
      {"wide pixels, size fixed", {}, {4, 3}, false, 48, 36, "RGBW", ""},
      {"wide pixels turned", Matrix(90, false), {4, 3}, true, 36, 64, "BRWG", "rotated 90° clockwise, shown at 36x64"},
      // Up to ten to one a pixel aspect is anamorphic video; past it, damage.
      {"the widest pixels", {}, {10, 1}, true, 480, 36, "RGBW", "48x36 with 10:1 pixels is shown at 480x36"},
      {"pixels too wide to be meant", {}, {11, 1}, true, 48, 36, "RGBW", ""},
      {"the narrowest pixels", {}, {1, 10}, true, 5, 36, "RGBW", "48x36 with 1:10 pixels is shown at 5x36"},
      {"pixels too narrow to be meant", {}, {1, 11}, true, 48, 36, "RGBW", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteQuadrantClip("clip.mov", 48, 36, [&](ClipRecipe& r) {
      r.displayMatrix = c.matrix;
      r.pixelAspect = c.pixelAspect;
    });
    std::string error;
    kyxhost::InputOptions options;
    options.squarePixels = c.squarePixels;
    std::unique_ptr<InputSource> input = OpenInputSource(path, &error, options);
    ASSERT_TRUE(input) << error;
    EXPECT_EQ(input->NaturalWidth(), c.width);
    EXPECT_EQ(input->NaturalHeight(), c.height);
    Decoded d = DecodeAll(*input);
    EXPECT_EQ(d.last, InputSource::Status::kEnd) << d.error;
    ASSERT_EQ(d.pictures.size(), 3u);
    for (const Image& picture : d.pictures) {
      EXPECT_EQ(picture.width, c.width);
      EXPECT_EQ(picture.height, c.height);
      EXPECT_EQ(QuadrantLetters(picture), c.quadrants);
    }
    const std::string notes = Joined(input->Notes());
    if (*c.note == '\0')
      EXPECT_EQ(notes, "");
    else
      EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
  }
}

TEST_F(InputPicturesTest, ResamplingToSquarePixelsStretchesThePictureAcross) {
  // 48 stored columns of 4:3 pixels fill 64 shown columns, edge to edge; the
  // edge between the halves, at stored column 24, is shown at column 32.
  const std::string path = WriteQuadrantClip("wide.mov", 48, 36, [](ClipRecipe& r) { r.pixelAspect = {4, 3}; });
  std::string error;
  std::unique_ptr<InputSource> input = OpenInputSource(path, &error);
  ASSERT_TRUE(input) << error;
  Decoded d = DecodeAll(*input);
  ASSERT_FALSE(d.pictures.empty()) << d.error;
  const Image& picture = d.pictures[0];
  ASSERT_EQ(picture.width, 64);
  const int top = picture.height - 4;
  for (int x : {0, 30}) {
    SCOPED_TRACE(x);
    EXPECT_GT(picture.Pixel(x, top)[0], 200);  // red
    EXPECT_LT(picture.Pixel(x, top)[1], 55);
  }
  for (int x : {33, 63}) {
    SCOPED_TRACE(x);
    EXPECT_LT(picture.Pixel(x, top)[0], 55);  // green
    EXPECT_GT(picture.Pixel(x, top)[1], 200);
  }
}

TEST_F(InputPicturesTest, OfTwoVideoStreamsTheOneFfmpegWouldPlayIsUsed) {
  struct Case {
    const char* name;
    int defaultStream;
    std::uint8_t expectedGreen;  // the first stream is red, the second green
  };
  const Case cases[] = {
      {"the second marked as the default", 1, 255},
      {"the first marked as the default", 0, 0},
      {"neither marked", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipRecipe recipe;
    recipe.width = 32, recipe.height = 24, recipe.frames = 3, recipe.audio = false;
    auto plain = [&recipe](std::uint8_t r, std::uint8_t g) {
      Image image(recipe.width, recipe.height);
      for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        image.rgba[i] = r, image.rgba[i + 1] = g, image.rgba[i + 3] = 255;
      return image;
    };
    recipe.picture = [&](int) { return plain(255, 0); };
    recipe.secondPicture = [&](int) { return plain(0, 255); };
    recipe.defaultStream = c.defaultStream;
    std::string error;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("two.mov"), recipe, &error)) << error;
    std::unique_ptr<InputSource> input = OpenInputSource(Path("two.mov"), &error);
    ASSERT_TRUE(input) << error;
    Decoded d = DecodeAll(*input);
    ASSERT_EQ(d.pictures.size(), 3u) << d.error;
    for (const Image& picture : d.pictures) {
      EXPECT_EQ(picture.Pixel(5, 5)[1], c.expectedGreen);
      EXPECT_EQ(picture.Pixel(5, 5)[0], 255 - c.expectedGreen);
    }
  }
}

// A white bar 8 pixels wide on black that moves 6 pixels right every field:
// the rows of the top field (every other row from the top) show it at field
// time 2 * frame, the others half a frame later.
Image CombedBar(int width, int height, int frame) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    const int fromTop = height - 1 - y;
    const int field = 2 * frame + fromTop % 2;
    const int left = 4 + 6 * field;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      const std::uint8_t v = x >= left && x < left + 8 ? 255 : 0;
      p[0] = p[1] = p[2] = v, p[3] = 255;
    }
  }
  return image;
}

// The mean column of the bar's pixels: where the field a deinterlacer kept
// shows it.
double BarColumn(const Image& picture) {
  double sum = 0.0;
  int count = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.Pixel(x, y)[1] > 128) sum += x, ++count;
  return count ? sum / count : -1.0;
}

// How many pixels differ strongly from the one below them: the teeth of a
// comb; a whole picture of a vertical bar has none.
int CombTeeth(const Image& picture) {
  int teeth = 0;
  for (int y = 0; y + 1 < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (std::abs(picture.Pixel(x, y)[1] - picture.Pixel(x, y + 1)[1]) > 96) ++teeth;
  return teeth;
}

TEST_F(InputPicturesTest, InterlacedPicturesLoseTheirComb) {
  struct Case {
    const char* name;
    std::function<void(ClipRecipe&)> change;
    const char* file;
    const char* note;  // empty: left as it is
    int keptField;     // 0: the top field's moment, 1: the bottom's; -1: not looked at
  };
  auto fieldOrder = [](AVFieldOrder order) {
    return [order](ClipRecipe& r) {
      r.container = "matroska";
      r.fieldOrder = order;
    };
  };
  const Case cases[] = {
      {"the container says top field first",
       [](ClipRecipe& r) {
         r.container = "matroska";
         r.fieldOrder = AV_FIELD_TT;
       },
       "tt.mkv", "deinterlaced with FFmpeg's bwdif filter, top field first", 0},
      // The order a field is shown in decides: TB is coded top first and
      // shown bottom first, BT the other way round.
      {"the container says bottom field first", fieldOrder(AV_FIELD_BB), "bb.mkv",
       "deinterlaced with FFmpeg's bwdif filter, bottom field first", 1},
      {"coded top first, shown bottom first", fieldOrder(AV_FIELD_TB), "tb.mkv",
       "deinterlaced with FFmpeg's bwdif filter, bottom field first", 1},
      {"coded bottom first, shown top first", fieldOrder(AV_FIELD_BT), "bt.mkv",
       "deinterlaced with FFmpeg's bwdif filter, top field first", 0},
      {"the pictures are coded interlaced",
       [](ClipRecipe& r) {
         r.codec = "mpeg2video";
         r.pixelFormat = "yuv420p";
         r.interlacedPictures = true;
       },
       "coded.mov", "deinterlaced with FFmpeg's bwdif filter, as each picture is flagged", 0},
      {"progressive", [](ClipRecipe& r) { r.container = "matroska"; }, "progressive.mkv", "", -1},
  };
  const int width = 96, height = 32, frames = 6;
  const int combed = CombTeeth(CombedBar(width, height, 2));
  ASSERT_GT(combed, 300);  // 12 columns on each of 31 row pairs
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipRecipe recipe;
    recipe.width = width, recipe.height = height, recipe.frames = frames, recipe.audio = false;
    recipe.picture = [&](int frame) { return CombedBar(width, height, frame); };
    c.change(recipe);
    std::string error;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path(c.file), recipe, &error)) << error;
    std::unique_ptr<InputSource> input = OpenInputSource(Path(c.file), &error);
    ASSERT_TRUE(input) << error;
    Decoded d = DecodeAll(*input);
    EXPECT_EQ(d.last, InputSource::Status::kEnd) << d.error;
    ASSERT_EQ(d.pictures.size(), static_cast<std::size_t>(frames));  // one picture out for each in
    const std::string notes = Joined(input->Notes());
    for (int f = 1; f + 1 < frames; ++f) {
      SCOPED_TRACE(f);
      if (*c.note == '\0')
        EXPECT_GT(CombTeeth(d.pictures[f]), combed * 3 / 4);  // the comb is in the file
      else
        EXPECT_LT(CombTeeth(d.pictures[f]), combed / 4);
      // The bar, 8 wide, starts at 4 + 6 * field; field 2f is the top one.
      if (c.keptField >= 0) {
        EXPECT_NEAR(BarColumn(d.pictures[f]), 4 + 6 * (2 * f + c.keptField) + 3.5, 1.5);
      }
    }
    if (*c.note == '\0')
      EXPECT_EQ(notes, "");
    else
      EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
  }
}

TEST_F(InputPicturesTest, AFileCutShortEndsWithAWarningAfterWhatCouldBeRead) {
  ClipRecipe recipe;
  recipe.frames = 40;
  recipe.audio = false;
  recipe.indexAtFront = true;  // as a phone or an editor writes for streaming
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("whole.mov"), recipe, &error)) << error;
  std::filesystem::copy_file(Path("whole.mov"), Path("cut.mov"));
  std::filesystem::resize_file(Path("cut.mov"), std::filesystem::file_size(Path("whole.mov")) / 2);

  std::unique_ptr<InputSource> whole = OpenInputSource(Path("whole.mov"), &error);
  ASSERT_TRUE(whole) << error;
  Decoded all = DecodeAll(*whole);
  EXPECT_EQ(all.pictures.size(), 40u);
  EXPECT_EQ(Joined(whole->Notes()), "");

  std::unique_ptr<InputSource> cut = OpenInputSource(Path("cut.mov"), &error);
  ASSERT_TRUE(cut) << error;
  EXPECT_EQ(cut->FrameCount(), 40);  // as declared
  Decoded d = DecodeAll(*cut);
  EXPECT_EQ(d.last, InputSource::Status::kEnd) << d.error;
  ASSERT_GT(d.pictures.size(), 5u);
  ASSERT_LT(d.pictures.size(), 30u);
  for (std::size_t f = 0; f < d.pictures.size(); ++f) EXPECT_EQ(d.pictures[f].rgba, all.pictures[f].rgba) << f;
  char expected[200];
  std::snprintf(expected, sizeof expected, " ended after %zu of the 40 frames it declares (%.2f s of 1.60 s)",
                d.pictures.size(), d.pictures.size() / 25.0);
  const std::string notes = Joined(cut->Notes());
  EXPECT_EQ(notes.rfind("warning: " + Path("cut.mov") + expected, 0), 0u) << notes;
}

TEST_F(InputPicturesTest, ALengthEstimatedFromAVariableRateIsNoCauseForWarning) {
  // Matroska declares a duration, not a frame count: the count is estimated
  // from a guessed rate, far from the 5 frames of a variable-rate clip.
  ClipRecipe recipe;
  recipe.frames = 5;
  recipe.audio = false;
  recipe.container = "matroska";
  recipe.millis = {0, 40, 50, 130, 900};
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("vfr.mkv"), recipe, &error)) << error;
  std::unique_ptr<InputSource> input = OpenInputSource(Path("vfr.mkv"), &error);
  ASSERT_TRUE(input) << error;
  Decoded d = DecodeAll(*input);
  EXPECT_EQ(d.pictures.size(), 5u);
  EXPECT_EQ(Joined(input->Notes()), "");
}

TEST_F(InputPicturesTest, AStillPictureRepeatsWithoutEndLikeAPng) {
  const Image quadrants = Quadrants(40, 30);
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path("photo.jpg"), quadrants, "mjpeg", "yuvj420p", &error)) << error;
  std::unique_ptr<InputSource> input = OpenInputSource(Path("photo.jpg"), &error);
  ASSERT_TRUE(input) << error;
  EXPECT_EQ(input->FrameCount(), -1);  // no end of its own
  EXPECT_FALSE(input->FrameRate().Valid());  // runs at --fps
  EXPECT_EQ(input->NaturalWidth(), 40);
  EXPECT_EQ(input->NaturalHeight(), 30);
  Image picture;
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    double fromStart = 7.5;
    ASSERT_EQ(input->Next(frame, 0.0, 0, 0, &picture, &fromStart, &error), InputSource::Status::kFrame) << error;
    EXPECT_EQ(fromStart, 7.5);  // a drawn input's time, as for a PNG
    EXPECT_EQ(QuadrantLetters(picture), "RGBW");
  }
}

// An animated PNG (named .png or .apng) is a clip, read through FFmpeg like
// a GIF, not its first picture held.
TEST_F(InputPicturesTest, AnAnimatedPngPlaysItsFramesLikeAVideo) {
  ClipRecipe recipe;
  recipe.width = 32, recipe.height = 24, recipe.frames = 6, recipe.rate = {10, 1};
  recipe.audio = false;
  recipe.codec = "apng";
  recipe.container = "apng";
  for (const char* name : {"moving.png", "moving.apng"}) {
    SCOPED_TRACE(name);
    std::string error;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path(name), recipe, &error)) << error;
    std::unique_ptr<InputSource> input = OpenInputSource(Path(name), &error);
    ASSERT_TRUE(input) << error;
    ASSERT_TRUE(input->FrameRate().Valid());
    EXPECT_DOUBLE_EQ(input->FrameRate().Value(), 10.0);
    std::vector<Image> pictures;
    Image picture;
    double fromStart = 0.0;
    InputSource::Status status;
    while ((status = input->Next(static_cast<int>(pictures.size()), 0.0, 0, 0, &picture, &fromStart, &error)) ==
               InputSource::Status::kFrame &&
           pictures.size() < 20)
      pictures.push_back(picture);
    EXPECT_EQ(status, InputSource::Status::kEnd) << error;
    ASSERT_EQ(pictures.size(), 6u);
    EXPECT_NEAR(fromStart, 0.5, 1e-9);  // the last picture's time
    EXPECT_NE(pictures.front().rgba, pictures.back().rgba);  // the disc has moved
  }
}

TEST_F(InputPicturesTest, RenderSaysWhatItDidToTheInput) {
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path("photo.jpg"), Quadrants(40, 30), "mjpeg", "yuvj420p", &error));
  ASSERT_TRUE(kyxhost_test::WriteTestPicture(Path("photo.png"), Quadrants(40, 30), "png", "rgba", &error));
  WriteQuadrantClip("phone.mov", 48, 36, [](ClipRecipe& r) { r.displayMatrix = Matrix(90, false); });
  WriteQuadrantClip("wide.mov", 48, 36, [](ClipRecipe& r) { r.pixelAspect = {4, 3}; });
  ClipRecipe recipe;
  recipe.frames = 40;
  recipe.audio = false;
  recipe.indexAtFront = true;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("cut.mov"), recipe, &error)) << error;
  std::filesystem::resize_file(Path("cut.mov"), std::filesystem::file_size(Path("cut.mov")) / 2);

  struct Case {
    const char* input;
    const char* arguments;
    const char* out;
    int width, height;  // of the clip, or of each PNG frame
    int frames;         // -1: fewer than the input declares
    const char* quadrants;
    const char* stderrHas;  // empty: nothing on standard error
  };
  const Case cases[] = {
      {"phone.mov", "", "phone.mov", 36, 48, 3, "BRWG",
       "kyxhost: input turned as its display matrix asks: rotated 90° clockwise, shown at 36x48\n"},
      {"wide.mov", "", "wide.mov", 64, 36, 3, "RGBW",
       "kyxhost: input resampled to square pixels: 48x36 with 4:3 pixels is shown at 64x36\n"},
      {"wide.mov", "--size 96x36", "wide-sized.mov", 96, 36, 3, "RGBW",
       "kyxhost: note: --size 96x36 stretches the input, shaped 16:9, to another shape; a size of that shape keeps "
       "its proportions\n"},
      // The shape as shown counts, not as stored: 48x36 of 4:3 pixels is 16:9.
      {"wide.mov", "--size 128x72", "wide-shaped.mov", 128, 72, 3, "RGBW", ""},
      {"wide.mov", "--size 65x36", "wide-a-pixel-off.mov", 65, 36, 3, "RGBW", ""},
      {"wide.mov", "--size 66x36", "wide-two-pixels-off.mov", 66, 36, 3, "RGBW", "stretches the input, shaped 16:9"},
      {"wide.mov", "--size 48x36", "wide-stored.mov", 48, 36, 3, "RGBW", "stretches the input, shaped 16:9"},
      {"phone.mov", "--size 48x36", "phone-sized.mov", 48, 36, 3, "BRWG", "stretches the input, shaped 3:4"},
      {"photo.jpg", "--size 80x60", "jpg-sized", 80, 60, 60, "RGBW", ""},
      {"photo.png", "--size 40x40", "png-sized", 40, 40, 60, "RGBW", "stretches the input, shaped 4:3"},
      {"cut.mov", "", "cut.mov", 192, 108, -1, nullptr, "kyxhost: warning: "},
      {"photo.jpg", "", "jpg", 40, 30, 60, "RGBW", ""},
      {"photo.png", "", "png", 40, 30, 60, "RGBW", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.arguments);
    const std::string out = std::string("out/") + c.out;
    const bool clip = out.find(".mov") != std::string::npos;
    ProcessResult run = Kyxhost("render " + kFixture + " --input " + Quoted(c.input) + " " + c.arguments +
                                (clip ? " --codec prores_4444" : "") + " --out " + Quoted(out));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string err = OwnLines(run.err);
    if (*c.stderrHas == '\0')
      EXPECT_EQ(err, "");
    else
      EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
    std::vector<Image> pictures;
    if (clip) {
      ClipFacts facts;
      ASSERT_TRUE(kyxhost_test::ReadClip(Path(out), &facts, &error)) << error;
      pictures = facts.pictures;
    } else {
      std::vector<std::string> files;
      for (const auto& entry : std::filesystem::directory_iterator(directory_ / out)) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const std::string& file : files) {
        pictures.emplace_back();
        if (pictures.size() == 1) {
          ASSERT_TRUE(kyxhost::ReadPng(file, &pictures[0], &error)) << error;
        }
      }
    }
    if (c.frames >= 0)
      EXPECT_EQ(pictures.size(), static_cast<std::size_t>(c.frames));
    else
      EXPECT_LT(pictures.size(), 30u);
    if (!pictures.empty()) {
      EXPECT_EQ(pictures[0].width, c.width);
      EXPECT_EQ(pictures[0].height, c.height);
      if (c.quadrants) {
        EXPECT_EQ(QuadrantLetters(pictures[0]), c.quadrants);
      }
    }
  }
}

}  // namespace
