// Where a command puts the frames a plugin made: PNG files in a folder or a
// video clip (OpenFrameSink picks one). Frames go in premultiplied with rows
// bottom-up (Image.h).
#pragma once

#include <string>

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

}  // namespace kyxhost
