/*
 * Builds a clean plate by taking, for each pixel and each colour channel, the median over every
 * given picture, and sets alpha to opaque.
 */
#include "tests/quality/CleanPlate.h"

#include <algorithm>
#include <cstdint>

namespace kyx_quality {

kyxhost::Image MedianPlate(const std::vector<kyxhost::Image>& pictures) {
  if (pictures.empty()) return {};
  const int width = pictures[0].width, height = pictures[0].height;
  kyxhost::Image plate(width, height);
  std::vector<std::uint8_t> values(pictures.size());
  // With 4 pictures, middle is 2. After nth_element that is the upper of the two middle values.
  const std::size_t middle = pictures.size() / 2;
  for (std::size_t pixel = 0; pixel < static_cast<std::size_t>(width) * height; ++pixel) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Indexes RGBA with a stride of 4, so every picture must be at least as large as the first.
      for (std::size_t i = 0; i < pictures.size(); ++i) values[i] = pictures[i].rgba[pixel * 4 + c];
      std::nth_element(values.begin(), values.begin() + middle, values.end());
      plate.rgba[pixel * 4 + c] = values[middle];
    }
    plate.rgba[pixel * 4 + 3] = 255;
  }
  return plate;
}

}  // namespace kyx_quality
