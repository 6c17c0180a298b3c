// PNG files: through libpng where it is found (PngIo.cpp), else written by
// the dependency-free encoder and not read (PngIoStored.cpp). The bytes are
// stored as given: no alpha
// conversion (see PremultiplyAlpha in Image.h), rows flipped so the file is
// top-down while the Image is bottom-up.
#pragma once

#include <string>

#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

// Any PNG (grey, palette, 16-bit, with or without alpha) becomes RGBA8; a file
// without alpha reads as opaque. `alphaChannel` (optional): whether the file
// stores an alpha channel or a transparent colour, whatever its pixels hold.
// False with *error set when the file cannot be read or is no PNG.
bool ReadPng(const std::string& path, Image* out, std::string* error, bool* alphaChannel = nullptr);

// Writes an 8-bit RGBA PNG. False with *error set on failure.
bool WritePng(const std::string& path, const Image& image, std::string* error);

}  // namespace kyxhost
