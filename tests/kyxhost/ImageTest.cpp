// PNG files and alpha conversion.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/PngIo.h"
#include "tools/kyxhost/lib/PngStoredWriter.h"

namespace {

using kyxhost::Image;

class KyxhostImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the process id and the test name, so that parallel runs and tests
    // never share a folder.
    directory_ = std::filesystem::temp_directory_path() /
                 ("kyxhost_image_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::string Path(const char* name) const { return (directory_ / name).string(); }

  std::filesystem::path directory_;
};

// Writes a PNG with libpng directly, rows given top-down as the file has them.
void WriteRawPng(const std::string& path, int width, int height, int colorType, int bitDepth,
                 const std::vector<std::vector<png_byte>>& rows, const std::vector<png_color>& palette = {},
                 const std::vector<png_byte>& transparency = {}) {
  // ASSERT_TRUE in a void helper returns only from the helper, not from the calling test.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency chunks are written only when given, so non-palette cases carry
  // neither.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!transparency.empty())
    png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
  png_write_info(png, info);
  // Each row must already be packed in the file's colour type and depth; 16-bit samples are
  // big-endian byte pairs.
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

TEST_F(KyxhostImage, PngRoundTripKeepsEveryByte) {
  Image image(7, 5);
  // The pattern (i*37+11)%256 spreads the byte values, and pixel 0's alpha of 0 checks that colour
  // survives even where the pixel is fully transparent.
  for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<std::uint8_t>((i * 37 + 11) % 256);
  image.Pixel(0, 0)[3] = 0;
  std::string error;
  ASSERT_TRUE(kyxhost::WritePng(Path("a.png"), image, &error)) << error;
  Image back;
  ASSERT_TRUE(kyxhost::ReadPng(Path("a.png"), &back, &error)) << error;
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.rgba, image.rgba);
}

TEST_F(KyxhostImage, PngFilesAreTopDown) {
  // Row 0 of an Image is the bottom of the picture; the file's first row is
  // its top.
  Image image(2, 2);
  image.Pixel(0, 0)[0] = 255;  // bottom row red
  image.Pixel(0, 1)[2] = 255;  // top row blue
  for (int i = 0; i < 4; ++i) image.rgba[i * 4 + 3] = 255;
  std::string error;
  ASSERT_TRUE(kyxhost::WritePng(Path("b.png"), image, &error)) << error;

  // libpng's simplified reader shows the raw row order of the file, without ReadPng's flip.
  png_image raw;
  std::memset(&raw, 0, sizeof raw);
  raw.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&raw, Path("b.png").c_str()));
  raw.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(raw));
  ASSERT_TRUE(png_image_finish_read(&raw, nullptr, pixels.data(), 0, nullptr));
  // pixels[0..3] is the top-left pixel of the file; pixels[8] starts the second row, since each
  // row is 2 pixels of 4 bytes.
  EXPECT_EQ(pixels[2], 255);  // first file row: blue
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[8], 255);  // second file row: red
}

TEST_F(KyxhostImage, OtherPngKindsBecomeRgba8) {
  struct Case {
    const char* what;
    int colorType, bitDepth;
    std::vector<png_byte> row;  // one pixel
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;
    std::vector<std::uint8_t> expected;
  };
  // 16-bit samples read back as their high byte: 0x1234 gives 0x12, 0xffff gives 0xff and 0x8000
  // gives 0x80; palette index 1 takes (9,8,7) and its tRNS entry 40.
  const Case cases[] = {
      {"grey", PNG_COLOR_TYPE_GRAY, 8, {77}, {}, {}, {77, 77, 77, 255}},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {77, 10}, {}, {}, {77, 77, 77, 10}},
      {"rgb", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {}, {}, {1, 2, 3, 255}},
      {"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x12, 0x34, 0xff, 0xff, 0, 0, 0x80, 0}, {}, {},
       {0x12, 0xff, 0, 0x80}},
      {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, {1}, {{0, 0, 0}, {9, 8, 7}}, {255, 40},
       {9, 8, 7, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRawPng(Path("c.png"), 1, 1, c.colorType, c.bitDepth, {c.row}, c.palette, c.transparency);
    Image image;
    std::string error;
    ASSERT_TRUE(kyxhost::ReadPng(Path("c.png"), &image, &error)) << error;
    ASSERT_EQ(image.width, 1);
    EXPECT_EQ(image.rgba, c.expected);
  }
}

TEST_F(KyxhostImage, UnreadableFilesAreReported) {
  std::ofstream(Path("text.png")) << "not a picture";
  Image good(4, 4);
  std::string error;
  ASSERT_TRUE(kyxhost::WritePng(Path("cut.png"), good, &error)) << error;
  // Cutting the file to 40 bytes keeps a valid start but ends the file partway through.
  std::filesystem::resize_file(Path("cut.png"), 40);

  for (const char* name : {"missing.png", "text.png", "cut.png"}) {
    SCOPED_TRACE(name);
    Image image;
    error.clear();
    EXPECT_FALSE(kyxhost::ReadPng(Path(name), &image, &error));
    // Each failure message must name the file it failed on.
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
  error.clear();
  EXPECT_FALSE(kyxhost::WritePng(Path("no/such/dir.png"), good, &error));
  EXPECT_FALSE(error.empty());
  // An image with no pixels must not be written.
  EXPECT_FALSE(kyxhost::WritePng(Path("empty.png"), Image(), &error));
}

TEST(KyxhostAlpha, PremultiplyAndBack) {
  struct Case {
    std::vector<std::uint8_t> straight, premultiplied, backAgain;
  };
  // Premultiplying rounds: 200*128/255 = 100.4 gives 100, and back, 100*255/128 = 199.2 gives 199,
  // so half alpha loses one step; alpha 0 zeroes the colour for good, while alpha 1 turns 255 into
  // 1 and back into 255.
  const Case cases[] = {
      {{200, 100, 50, 128}, {100, 50, 25, 128}, {199, 100, 50, 128}},
      {{200, 100, 50, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
      {{200, 100, 50, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{255, 255, 255, 1}, {1, 1, 1, 1}, {255, 255, 255, 1}},
  };
  for (const Case& c : cases) {
    Image image(1, 1);
    image.rgba = c.straight;
    kyxhost::PremultiplyAlpha(image);
    EXPECT_EQ(image.rgba, c.premultiplied);
    kyxhost::UnpremultiplyAlpha(image);
    EXPECT_EQ(image.rgba, c.backAgain);
  }
}

// The encoder of builds without libpng: libpng (which checks every CRC and
// the zlib checksum) must read back exactly the bytes written, and the file
// must be the stored layout: one 5-byte block header per 65535 bytes of rows.
TEST_F(KyxhostImage, StoredPngReadsBackThroughLibpng) {
  struct Case {
    int width, height;
    std::size_t blocks;
  };
  const Case cases[] = {
      {1, 1, 1},
      {3, 2, 1},
      {64, 255, 1},   // rows fill exactly one full block
      {128, 128, 2},  // 129 bytes past one block
      {200, 90, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Image image(c.width, c.height);
    // A linear congruential generator fills the pixels with varied bytes that repeat the same way
    // on every run, seeded differently for each size.
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(c.width * 31 + c.height);
    for (std::uint8_t& byte : image.rgba) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    const std::vector<std::uint8_t> file = kyxhost::EncodeStoredPng(image);
    // Each row is one filter-type byte followed by width*4 RGBA bytes.
    const std::size_t rows = static_cast<std::size_t>(c.height) * (c.width * 4 + 1);
    const std::size_t chunks = 3 * 12;  // length, type and CRC of IHDR, IDAT, IEND
    // The size is the 8-byte signature, 36 bytes of chunk overhead, 13 of IHDR data, a 2-byte zlib
    // header, 5 bytes per stored block, the rows and a 4-byte Adler-32; e.g. 1x1 gives
    // 8+36+13+2+5+5+4 = 73.
    EXPECT_EQ(file.size(), 8 + chunks + 13 + 2 + 5 * c.blocks + rows + 4);
    {
      // The inner block closes the stream, so the file is complete on disk before ReadPng opens
      // it.
      std::ofstream out(Path("stored.png"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    Image back;
    std::string error;
    ASSERT_TRUE(kyxhost::ReadPng(Path("stored.png"), &back, &error)) << error;
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    EXPECT_TRUE(back.rgba == image.rgba);
  }
}

}  // namespace
