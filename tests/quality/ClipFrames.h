// The pictures of a video as kyxhost hands them to a plugin (its own video
// input: upright, square pixels, rows bottom-up).
#pragma once

#include <string>
#include <vector>

#include "tools/kyxhost/lib/Image.h"

namespace kyx_quality {

struct ClipFrames {
  std::vector<kyxhost::Image> first;   // frames 0 .. firstCount-1
  std::vector<kyxhost::Image> sampled; // frames 0, every, 2 every, ... to the end
};

// False with *error set when the video cannot be opened or read.
bool ReadClipFrames(const std::string& path, int firstCount, int every, ClipFrames* frames, std::string* error);

}  // namespace kyx_quality
