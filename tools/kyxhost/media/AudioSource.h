// The audio stream of an input file, read packet by packet in step with the
// pictures of a clip being written; times count from the start of the
// input's video, as the pictures' do.
#pragma once

#include <cstdint>
#include <string>

#include "tools/kyxhost/media/AvHandles.h"

namespace kyxhost {

class AudioSource {
 public:
  // False with *error set when the file cannot be read; true without a
  // stream (Stream() null) when it has no audio.
  bool Open(const std::string& file, std::string* error);
  const AVStream* Stream() const { return stream_; }
  // How many audio streams the file has; a clip carries Stream() alone.
  int AudioStreams() const { return audioStreams_; }
  const std::string& File() const { return file_; }

  // The next packet that starts before `seconds` (in the stream's time base,
  // counted from the video's start), or null when there is none (yet). The
  // packet stays valid until the next call.
  AVPacket* NextBefore(double seconds);

 private:
  std::string file_;
  InputFormatPtr input_;
  AVStream* stream_ = nullptr;
  int audioStreams_ = 0;
  PacketPtr pending_;
  bool havePending_ = false;
  bool ended_ = false;
  std::int64_t origin_ = 0;  // the video's start, in the audio's time base
};

}  // namespace kyxhost
