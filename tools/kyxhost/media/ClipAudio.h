// The input's sound in a clip being written: copied packet for packet where
// the container carries it as it is, otherwise re-encoded into the
// container's own audio codec, in step with the clip's pictures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kyxhost/media/AvHandles.h"

namespace kyxhost {

struct ClipMuxer;

class ClipAudio {
 public:
  virtual ~ClipAudio() = default;
  // Writes the sound that starts before `seconds` from the start of the
  // input's video. False with *error set when it cannot be written.
  virtual bool WriteUntil(double seconds, std::string* error) = 0;
  // Writes the rest up to `seconds` and whatever an encoder still holds.
  virtual bool Finish(double seconds, std::string* error) = 0;
  // For the clip's summary: "audio copied", "audio re-encoded as aac".
  virtual std::string Description() const = 0;
};

// Adds to `output` (its video stream made, its header not yet written) a
// stream for the first audio stream of `file`. Null without error when
// there is none, or when it can neither be copied nor re-encoded; `notes`
// gets a line when the sound is re-encoded or left out. Null with *error
// set when the file cannot be read.
std::unique_ptr<ClipAudio> OpenClipAudio(const std::string& file, const ClipMuxer& muxer, AVFormatContext* output,
                                         std::vector<std::string>* notes, std::string* error);

}  // namespace kyxhost
