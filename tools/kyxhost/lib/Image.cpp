/*
 * Converts RGBA8 pictures between straight and premultiplied alpha in place and tests them for
 * full opacity. Each loop stops at the last complete pixel.
 */
#include "tools/kyxhost/lib/Image.h"

#include <algorithm>

namespace kyxhost {

void PremultiplyAlpha(Image& image) {
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    unsigned a = image.rgba[i + 3];
    if (a == 255) continue;  // most pixels of a frame: nothing to do
    // Rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    for (int c = 0; c < 3; ++c) image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * a + 127) / 255);
  }
}

void UnpremultiplyAlpha(Image& image) {
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    unsigned a = image.rgba[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      // Rounds and clamps: 100 at alpha 128 gives (25500 + 64) / 128 = 199. A colour above its
      // alpha clamps to 255.
      unsigned v = a == 0 ? 0u : std::min(255u, (image.rgba[i + c] * 255u + a / 2) / a);
      image.rgba[i + c] = static_cast<std::uint8_t>(v);
    }
  }
}

bool FullyOpaque(const Image& image) {
  for (std::size_t i = 3; i < image.rgba.size(); i += 4)
    if (image.rgba[i] != 255) return false;
  // A picture with no pixels counts as opaque.
  return true;
}

}  // namespace kyxhost
