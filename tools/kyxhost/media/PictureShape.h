// How a video stream's pictures are meant to be shown: turned as its display
// matrix asks (a phone held upright records its pictures lying on their side)
// and stretched to square pixels where its pixels are not square.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>
#include <vector>

#include "tools/kyxhost/lib/PictureOrientation.h"

namespace kyxhost {

struct PictureShape {
  PictureOrientation orientation;
  // Width over height of a stored pixel, when the pictures are to be
  // resampled to square pixels; 1:1 otherwise.
  AVRational pixelAspect{1, 1};

  // The width a stored picture `width` pixels wide has in square pixels.
  int SquareWidth(int width) const;
};

// The shape of `stream`'s pictures, stored at `width` x `height`.
// `squarePixels`: resample non-square pixels. One line in *notes for each
// thing done to the pictures, and for a turn that cannot be made.
PictureShape StreamPictureShape(AVFormatContext* format, AVStream* stream, bool squarePixels, int width, int height,
                                std::vector<std::string>* notes);

}  // namespace kyxhost
