// The input's audio decoded and encoded again for a clip whose container
// cannot carry it as it is: resampled by a libavfilter graph to what the
// encoder takes, in the frame size it wants.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
}

#include "tools/kyxhost/media/AudioSource.h"
#include "tools/kyxhost/media/ClipAudio.h"

namespace kyxhost {

class AudioReencoder final : public ClipAudio {
 public:
  explicit AudioReencoder(std::unique_ptr<AudioSource> source) : source_(std::move(source)) {}
  // Starts the decoder and `encoderName` and adds the stream to `output`;
  // false with *error set when either cannot be started.
  bool Open(const char* encoderName, AVFormatContext* output, std::string* error);

  bool WriteUntil(double seconds, std::string* error) override;
  bool Finish(double seconds, std::string* error) override;
  std::string Description() const override { return std::string("audio re-encoded as ") + encoder_->codec->name; }

 private:
  struct GraphFreer {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
  };

  bool Decode(const AVPacket* packet, std::string* error);
  bool Filter(const AVFrame* frame, std::string* error);
  bool Encode(const AVFrame* frame, std::string* error);
  bool OpenGraph(const AVFrame& first, std::string* error);

  std::unique_ptr<AudioSource> source_;
  AVFormatContext* output_ = nullptr;
  AVStream* to_ = nullptr;
  CodecContextPtr decoder_;
  CodecContextPtr encoder_;
  std::unique_ptr<AVFilterGraph, GraphFreer> graph_;
  AVFilterContext* graphIn_ = nullptr;
  AVFilterContext* graphOut_ = nullptr;
  FramePtr decoded_;
  FramePtr filtered_;
  PacketPtr packet_;
};

}  // namespace kyxhost
