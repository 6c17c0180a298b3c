// A single frame as one straight-alpha PNG file, written under a part name
// beside it and renamed into place when complete.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/FrameSink.h"

namespace kyxhost {

// Whether --out names one PNG file (it ends in .png, any case).
bool IsPngFilePath(const std::string& path);

// `frames` is how many the render will make: only exactly one can go into a
// file; -1 (not known before the end) is refused too. `notes` gets a line
// for each part file of an ended bake that was removed from the folder.
std::unique_ptr<FrameSink> OpenPngFileSink(const std::string& path, int frames, std::string* error,
                                           std::vector<std::string>* notes);

}  // namespace kyxhost
