// One bit of information per pixel (0 or 1, a byte each), rows bottom-up
// like kyxhost::Image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kyx_quality {

struct Mask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> on;

  Mask() = default;
  Mask(int w, int h) : width(w), height(h), on(static_cast<std::size_t>(w) * h, 0) {}

  std::uint8_t& At(int x, int y) { return on[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t At(int x, int y) const { return on[static_cast<std::size_t>(y) * width + x]; }
  std::size_t Count() const {
    std::size_t n = 0;
    for (std::uint8_t v : on) n += v;
    return n;
  }
};

}  // namespace kyx_quality
