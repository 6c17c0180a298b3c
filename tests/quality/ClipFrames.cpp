/*
 * Decodes a video frame by frame, keeping its first frames in full and every n-th frame over the
 * whole clip. It fails when the video cannot be read or holds fewer frames than the kept start.
 */
#include "tests/quality/ClipFrames.h"

#include <memory>
#include <string>

#include "tools/kyxhost/commands/OpenInputSource.h"

namespace kyx_quality {

bool ReadClipFrames(const std::string& path, int firstCount, int every, ClipFrames* frames, std::string* error) {
  std::unique_ptr<kyxhost::InputSource> input = kyxhost::OpenInputSource(path, error);
  if (!input) return false;
  // A negative frame count marks a source that is not a video.
  if (input->FrameCount() < 0) {
    *error = path + " is not a video";
    return false;
  }
  kyxhost::Image picture;
  // Loops until Next reports kEnd. An error status returns at once and leaves the frames gathered
  // so far in *frames.
  for (int frame = 0;; ++frame) {
    double fromStart = 0.0;
    const kyxhost::InputSource::Status status = input->Next(frame, 0.0, 0, 0, &picture, &fromStart, error);
    if (status == kyxhost::InputSource::Status::kEnd) break;
    if (status == kyxhost::InputSource::Status::kError) return false;
    if (frame < firstCount) frames->first.push_back(picture);
    // every must be positive. With every = 10, frames 0, 10, 20 and so on are sampled, so one
    // frame can land in both lists.
    if (frame % every == 0) frames->sampled.push_back(picture);
  }
  // A clip shorter than firstCount is an error even though it was read to its end.
  if (static_cast<int>(frames->first.size()) < firstCount) {
    *error = path + " holds only " + std::to_string(frames->first.size()) + " frames";
    return false;
  }
  return true;
}

}  // namespace kyx_quality
