// The pictures `kyxhost live` feeds the plugin. A scripted run takes one
// picture per frame with the host time `kyxhost render` would send: the start
// plus frame / fps, or plus a video picture's own time. Running live the host
// time leads instead: a video shows the picture whose time has come since the
// clip started and starts over at its end; every other input gives a picture
// per frame shown (a sequence stands while the time is paused).
#pragma once

#include <memory>
#include <string>

#include "tools/kyxhost/lib/InputSource.h"
#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

class LiveInput {
 public:
  // As OpenInputSource; null with *error set.
  static std::unique_ptr<LiveInput> Open(const std::string& where, std::string* error);

  int NaturalWidth() const { return source_->NaturalWidth(); }
  bool IsPictureSequence() const { return source_->IsPictureSequence(); }
  int NaturalHeight() const { return source_->NaturalHeight(); }

  // Frame `frame` of a scripted run and its host time. kEnd at a video's end.
  InputSource::Status Scripted(int frame, double start, double fps, int width, int height, double* seconds,
                               std::string* error);
  // The picture to show at host time `seconds`. False with *error set when
  // the input cannot be read.
  bool Live(double seconds, bool paused, int width, int height, std::string* error);

  const Image& Picture() const { return picture_; }

 private:
  LiveInput(std::string where, std::unique_ptr<InputSource> source)
      : where_(std::move(where)), source_(std::move(source)), paced_(source_->FrameCount() >= 0) {}
  bool NextVideoPicture(double clipSeconds, std::string* error);

  std::string where_;
  std::unique_ptr<InputSource> source_;
  bool paced_;  // a video file: pictures follow their own times
  Image picture_;
  Image pending_;             // the next video picture, decoded ahead
  double pendingAt_ = -1.0;   // its time from the clip's start; < 0: none yet
  double clipOrigin_ = -1.0;  // host time at which the clip (re)started
  int frame_ = 0;             // pictures taken from the source
};

}  // namespace kyxhost
