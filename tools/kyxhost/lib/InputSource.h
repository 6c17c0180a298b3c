// A source of input pictures: the built-in performer, one PNG file, a
// directory of PNG files played as a sequence in natural file-name order
// (looped when asked for more frames than it holds), a
// video file or a camera (OpenInputSource picks one). Pictures come out
// premultiplied with rows bottom-up (Image.h), as a host hands them to a
// plugin.
#pragma once

#include <string>
#include <vector>

#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

// A rate or time base as a fraction; 0/1 means "none".
struct Rational {
  int num = 0;
  int den = 1;
  bool Valid() const { return num > 0 && den > 0; }
  double Value() const { return Valid() ? static_cast<double>(num) / den : 0.0; }
};

// How an input prepares its pictures.
struct InputOptions {
  // Resample a video whose pixels are not square to square pixels at the
  // size it is shown at. Off where the output size is fixed anyway.
  bool squarePixels = true;
};

class InputSource {
 public:
  enum class Status { kFrame, kEnd, kError };

  virtual ~InputSource() = default;

  // The size pictures come in, as they are shown (upright, square pixels);
  // 0 for the performer, which draws at any size.
  virtual int NaturalWidth() const = 0;
  virtual int NaturalHeight() const = 0;
  // The shape pictures are meant to be shown at, width over height, even where
  // they come in another (pixels not resampled to square ones); invalid for
  // the performer.
  virtual Rational ShownAspect() const { return {NaturalWidth(), NaturalHeight()}; }
  // The number of frames a video holds (may be an estimate from its
  // duration; 0 when unknown); -1 for inputs without an end of their own.
  virtual int FrameCount() const { return -1; }
  // A folder of pictures: FrameCount() frames without a rate of their own,
  // which start again from the first when asked for more.
  virtual bool IsPictureSequence() const { return false; }
  // A video's frame rate and the time base of its timestamps; none otherwise.
  virtual Rational FrameRate() const { return {}; }
  virtual Rational TimeBase() const { return {}; }
  // Whether pictures can be transparent anywhere: false when their format
  // has no alpha, and for a single picture whose pixels are all opaque.
  virtual bool HasAlpha() const = 0;
  // The file whose audio stream belongs with these pictures; empty if none.
  virtual std::string AudioFile() const { return {}; }
  // One line each: what was done to the pictures on their way in (turned
  // upright, resampled, deinterlaced) and, once Next has answered kEnd,
  // a warning when the input ended well before the length it declares.
  virtual std::vector<std::string> Notes() const { return {}; }

  // The next picture into *out (its buffer is reused). `drawSeconds` is the
  // host time a drawn input uses; a video or camera sets *fromStart to the
  // picture's own presentation time from the start of the input and every
  // other input leaves it as it is. `width` x `height` is the size the
  // performer is drawn at. kEnd when a video has no more frames; kError with
  // *error set when a picture cannot be read.
  virtual Status Next(int frame, double drawSeconds, int width, int height, Image* out, double* fromStart,
                      std::string* error) = 0;
};

}  // namespace kyxhost
