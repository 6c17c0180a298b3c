// Pictures on the CPU side of the host. Rows are stored bottom-up, as OpenGL
// stores them: row 0 is the bottom of the picture, so Pixel(x, y) addresses
// the same texel as gl_FragCoord (x + 0.5, y + 0.5) and texture coordinate
// ((x + 0.5) / width, (y + 0.5) / height). PNG files are written and read
// top-down; PngIo flips.
#pragma once

#include <cstdint>
#include <vector>

namespace kyxhost {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

  std::uint8_t* Pixel(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const std::uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  bool Empty() const { return width <= 0 || height <= 0; }
};

// Four floats per pixel, rows bottom-up like Image.
struct FloatImage {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;

  FloatImage() = default;
  FloatImage(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0.0f) {}

  float* Pixel(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const float* Pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// PNG files hold straight (unassociated) alpha while every picture the plugin
// sees or makes is premultiplied; these convert in place. Unpremultiply leaves
// pixels with alpha 0 black.
void PremultiplyAlpha(Image& image);
void UnpremultiplyAlpha(Image& image);

// Whether every pixel's alpha is 255.
bool FullyOpaque(const Image& image);

}  // namespace kyxhost
