// Interlaced pictures made whole by FFmpeg's bwdif filter: one picture out
// for each picture in, same size and time, a picture behind the input (the
// filter looks at the next one) until the end flushes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
}

namespace kyxhost {

struct FilterGraphFreer {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

class Deinterlacer {
 public:
  // Whether a stream or one of its pictures says it is interlaced.
  static bool Interlaced(AVFieldOrder order);
  static bool Interlaced(const AVFrame& frame);

  // For pictures shaped like `first`. `order`: the stream's field order;
  // when it does not say the stream is interlaced, only pictures flagged
  // interlaced are touched, in the field order each one gives.
  bool Open(const AVFrame& first, AVRational timeBase, AVFieldOrder order, std::string* error);
  // Whether `frame` has the size and format the filter was made for.
  bool Fits(const AVFrame& frame) const;
  // Hands a picture to the filter; null at the end of the input.
  bool Feed(const AVFrame* frame, std::string* error);
  // The next finished picture into *out; false when none is ready.
  bool Take(AVFrame* out);

 private:
  std::unique_ptr<AVFilterGraph, FilterGraphFreer> graph_;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  int width_ = 0, height_ = 0, format_ = -1;
};

}  // namespace kyxhost
