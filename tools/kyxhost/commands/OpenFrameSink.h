// Picks where a command puts its frames from what the user named: a folder of
// PNG frames here, a clip through media/.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/ClipFormats.h"
#include "tools/kyxhost/lib/FrameSink.h"
#include "tools/kyxhost/lib/InputSource.h"

namespace kyxhost {

// What `kyxhost render --out` asks for. A path ending in .mov, .mp4 or .mkv
// names a clip, one ending in .png a single PNG file; anything else a folder
// of PNG frames, made if missing.
struct OutputRequest {
  std::string path;
  std::string codec;   // empty: the container's default
  bool flatten = false;  // lay a transparent picture over black for a codec without alpha
  int width = 0;
  int height = 0;
  double fps = 60.0;  // for inputs without a rate of their own
  int frames = -1;    // how many the render makes; -1: not known before its end
};

// Null with *error set (one line) when the output cannot be made. `notes`
// (optional) gets a line for each thing the user should know about the
// output: a clip padded to a size its codec takes, transparency laid over
// black, a --flatten with nothing to do.
std::unique_ptr<FrameSink> OpenFrameSink(const OutputRequest& request, const InputSource& input, std::string* error,
                                         std::vector<std::string>* notes = nullptr);

}  // namespace kyxhost
