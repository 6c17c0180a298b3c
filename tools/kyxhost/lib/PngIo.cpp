/*
 * Reads and writes PNG files through libpng. ReadPng checks the signature, sets up a read struct
 * whose error handler stores the message in a local string, then lets DecodeRows turn any PNG
 * layout into bottom-up RGBA8 rows of an Image. WritePng checks the image, then EncodeRows writes
 * it as 8-bit RGBA, top-down. The libpng calls that can jump back to setjmp are kept in DecodeRows
 * and EncodeRows, and the callers destroy the libpng structs on both paths. FilePtr closes the
 * file on every return.
 */
#include "tools/kyxhost/lib/PngIo.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kyxhost {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp; the message is kept here so that the
// caller can say what went wrong.
void PngError(png_structp png, png_const_charp message) {
  // The error pointer is the `message` string given at create time; png_longjmp then returns to
  // the setjmp in DecodeRows or EncodeRows, which answer false.
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}

// Warnings are discarded; only errors reach the caller.
void PngWarning(png_structp, png_const_charp) {}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The libpng calls that may jump. Kept apart so that no C++ object of the
// jumping frame is changed between setjmp and a jump: the results live in the
// caller and are reached through pointers that never change.
bool DecodeRows(png_structp png, png_infop info, Image* image, std::vector<png_bytep>* rows, bool* alphaChannel) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  int colorType = png_get_color_type(png, info);
  int bitDepth = png_get_bit_depth(png, info);
  // 16 bits to 8 rounded (v * 255 / 65535), not cut to the high byte.
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (hasTransparency) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  *alphaChannel = (colorType & PNG_COLOR_MASK_ALPHA) || hasTransparency;
  // Files without alpha get a 0xFF fourth byte, so they read as opaque.
  if (!*alphaChannel) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image deinterlace all passes into the full rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // After the transforms every layout must be 4 bytes per pixel; anything else jumps out through
  // PngError instead of overrunning the image rows.
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "unexpected row layout");
  *image = Image(static_cast<int>(width), static_cast<int>(height));
  rows->resize(height);
  // File row y goes to Image row height-1-y because the Image is bottom-up. With a height of 3,
  // file row 0 lands in image row 2.
  for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = image->Pixel(0, static_cast<int>(height - 1 - y));
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  return true;
}

bool EncodeRows(png_structp png, png_infop info, const Image* image, std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The image rows are flipped the same way as in DecodeRows, so a read followed by a write keeps
  // the picture upright.
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < image->height; ++y)
    (*rows)[y] = const_cast<png_bytep>(image->Pixel(0, image->height - 1 - y));
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, Image* out, std::string* error, bool* alphaChannel) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    SetError(error, "cannot open " + path + ": " + std::strerror(errno));
    return false;
  }
  unsigned char signature[8] = {};
  // A short read and a bad signature both give the same "not a PNG" message.
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    SetError(error, path + " is not a PNG file");
    return false;
  }
  std::string message;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    SetError(error, "libpng could not start reading " + path);
    return false;
  }
  png_init_io(png, file.get());
  // The 8 signature bytes are already consumed, so libpng is told not to expect them again.
  png_set_sig_bytes(png, 8);
  Image image;
  std::vector<png_bytep> rows;
  bool storesAlpha = false;
  bool ok = DecodeRows(png, info, &image, &rows, &storesAlpha);
  // The libpng structs are destroyed before the result is checked, so both the success and the
  // failure path release them.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    SetError(error, "cannot decode " + path + ": " + message);
    return false;
  }
  *out = std::move(image);
  if (alphaChannel) *alphaChannel = storesAlpha;
  return true;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  // The byte count must equal width*height*4, since EncodeRows reads whole rows of 4-byte pixels
  // straight from `rgba`.
  if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    SetError(error, "cannot write " + path + ": the image is empty or malformed");
    return false;
  }
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    SetError(error, "cannot create " + path + ": " + std::strerror(errno));
    return false;
  }
  std::string message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    SetError(error, "libpng could not start writing " + path);
    return false;
  }
  png_init_io(png, file.get());
  // One row pointer per image row, sized here so that EncodeRows only fills it.
  std::vector<png_bytep> rows(image.height);
  bool ok = EncodeRows(png, info, &image, &rows);
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    SetError(error, "cannot encode " + path + ": " + message);
    return false;
  }
  // Buffered bytes are flushed here so a write failure can be reported; the close done by FilePtr
  // returns nothing.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    SetError(error, "cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace kyxhost
