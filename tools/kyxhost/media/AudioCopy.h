// Copies the audio stream of an input file, packet for packet, into a clip
// being written, in step with the clip's pictures.
#pragma once

#include <cstdint>
#include <string>

#include "tools/kyxhost/media/AvHandles.h"

namespace kyxhost {

class AudioCopy {
 public:
  // Adds to `output` (before its header is written) a stream for the first
  // audio stream of `file`. Without one nothing happens. When the container
  // cannot carry it, *note says so and nothing is copied. False with *error
  // set when the file cannot be read.
  bool Open(const std::string& file, AVFormatContext* output, std::string* note, std::string* error);
  bool Active() const { return output_ != nullptr; }

  // Writes every packet that starts before `seconds` from the start of the
  // input's video. False with *error set when writing fails.
  bool WriteUntil(double seconds, std::string* error);

 private:
  InputFormatPtr input_;
  AVStream* from_ = nullptr;
  AVStream* to_ = nullptr;
  AVFormatContext* output_ = nullptr;
  PacketPtr pending_;
  bool havePending_ = false;
  bool ended_ = false;
  std::int64_t origin_ = 0;  // the video's start, in the audio's time base
};

}  // namespace kyxhost
