// A dependency-free PNG encoder: 8-bit RGBA, no filtering, the zlib stream
// made of stored (uncompressed) deflate blocks. Files are larger than
// compressed ones but every decoder reads them, so a build without libpng
// still writes frames that compare byte for byte with any other build's.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

// The complete file, rows top-down (the Image is bottom-up).
std::vector<std::uint8_t> EncodeStoredPng(const Image& image);

}  // namespace kyxhost
