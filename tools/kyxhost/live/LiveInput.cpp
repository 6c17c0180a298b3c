#include "tools/kyxhost/live/LiveInput.h"

#include <utility>

#include "tools/kyxhost/commands/OpenInputSource.h"

namespace kyxhost {

std::unique_ptr<LiveInput> LiveInput::Open(const std::string& where, std::string* error) {
  std::unique_ptr<InputSource> source = OpenInputSource(where, error);
  if (!source) return nullptr;
  return std::unique_ptr<LiveInput>(new LiveInput(where, std::move(source)));
}

InputSource::Status LiveInput::Scripted(int frame, double start, double fps, int width, int height, double* seconds,
                                        std::string* error) {
  // Written as `kyxhost render` writes it, so the two agree to the bit.
  double fromStart = frame / fps;
  InputSource::Status status = source_->Next(frame, start + fromStart, width, height, &picture_, &fromStart, error);
  *seconds = start + fromStart;
  return status;
}

bool LiveInput::Live(double seconds, bool paused, int width, int height, std::string* error) {
  if (!paced_) {
    double unused = 0.0;
    InputSource::Status status = source_->Next(frame_, seconds, width, height, &picture_, &unused, error);
    if (status == InputSource::Status::kError) return false;
    if (!paused) ++frame_;
    return true;
  }
  if (clipOrigin_ < 0.0) clipOrigin_ = seconds;
  if (pendingAt_ < 0.0 && !NextVideoPicture(seconds - clipOrigin_, error)) return false;
  // Every picture whose time has come is taken; on a slow display the ones
  // in between are dropped, as a player drops them.
  bool first = picture_.Empty();
  while (first || pendingAt_ <= seconds - clipOrigin_) {
    std::swap(picture_, pending_);
    first = false;
    if (!NextVideoPicture(seconds - clipOrigin_, error)) return false;
  }
  return true;
}

bool LiveInput::NextVideoPicture(double clipSeconds, std::string* error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    double at = 0.0;
    InputSource::Status status = source_->Next(frame_, clipSeconds, 0, 0, &pending_, &at, error);
    if (status == InputSource::Status::kError) return false;
    if (status == InputSource::Status::kFrame) {
      ++frame_;
      pendingAt_ = at;
      return true;
    }
    // The end: the clip starts over right after its last picture.
    std::unique_ptr<InputSource> again = OpenInputSource(where_, error);
    if (!again) return false;
    source_ = std::move(again);
    clipOrigin_ += pendingAt_ + (source_->FrameRate().Valid() ? 1.0 / source_->FrameRate().Value() : 0.0);
    frame_ = 0;
    pendingAt_ = -1.0;
    clipSeconds = 0.0;
  }
  *error = "the video " + where_ + " holds no pictures";
  return false;
}

}  // namespace kyxhost
