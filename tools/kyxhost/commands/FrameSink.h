// Where a command puts the frames a plugin made: PNG files in a folder or a
// video clip. Frames go in premultiplied with rows bottom-up (Image.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kyxhost/commands/InputSource.h"
#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

class FrameSink {
 public:
  // A sink that is destroyed before Finish succeeded leaves nothing under
  // its final name.
  virtual ~FrameSink() = default;

  // Takes the picture shown `fromStart` seconds after the first frame. The
  // sink may swap buffers with *picture instead of copying it; *picture is
  // then some other picture of any size. False with *error set (one line)
  // when the frame cannot be written.
  virtual bool Write(Image* picture, double fromStart, std::string* error) = 0;
  // Completes the output; false with *error set when it cannot be.
  virtual bool Finish(std::string* error) = 0;
  // For the summary line: what was written, e.g. "out/clip.mov (hap_alpha, 25 fps, audio copied)".
  virtual std::string Description() const = 0;
};

// What `kyxhost render --out` asks for. A path ending in .mov, .mp4 or .mkv
// names a clip; anything else a folder of PNG frames, made if missing.
struct OutputRequest {
  std::string path;
  std::string codec;   // empty: the container's default
  bool flatten = false;  // lay a transparent picture over black for a codec without alpha
  int width = 0;
  int height = 0;
  double fps = 60.0;  // for inputs without a rate of their own
};

bool IsClipPath(const std::string& path);

// Null with *error set (one line) when the output cannot be made. `notes`
// (optional) gets a line for each thing the user should know about the
// output: a clip padded to a size its codec takes, transparency laid over
// black, a --flatten with nothing to do.
std::unique_ptr<FrameSink> OpenFrameSink(const OutputRequest& request, const InputSource& input, std::string* error,
                                         std::vector<std::string>* notes = nullptr);

}  // namespace kyxhost
