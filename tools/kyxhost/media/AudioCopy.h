// The input's audio packets copied untouched into a clip.
#pragma once

#include <memory>
#include <string>

#include "tools/kyxhost/media/AudioSource.h"
#include "tools/kyxhost/media/ClipAudio.h"

namespace kyxhost {

class AudioCopy final : public ClipAudio {
 public:
  explicit AudioCopy(std::unique_ptr<AudioSource> source) : source_(std::move(source)) {}
  // Adds the stream to `output`; false with *error set when it cannot.
  bool Open(AVFormatContext* output, std::string* error);

  bool WriteUntil(double seconds, std::string* error) override;
  bool Finish(double seconds, std::string* error) override { return WriteUntil(seconds, error); }
  std::string Description() const override { return "audio copied"; }

 private:
  std::unique_ptr<AudioSource> source_;
  AVFormatContext* output_ = nullptr;
  AVStream* to_ = nullptr;
};

// Whether `output`'s muxer takes `audio` as it is beside the streams it has:
// a header with both is written to memory and thrown away.
bool MuxerTakesAudio(const AVFormatContext* output, const AVCodecParameters* audio, AVRational timeBase);

}  // namespace kyxhost
