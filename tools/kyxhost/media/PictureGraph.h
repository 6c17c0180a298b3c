// Everything done to a decoded picture before it becomes a texture, as one
// libavfilter graph per run of pictures of one size and format:
//   deinterlace (bwdif, one picture out for each in) -> square pixels and
//   RGBA (scale) -> turn or mirror (transpose, hflip, vflip)
// A new step is one more filter in Describe(). Pictures come out straight
// RGBA, top row first.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
}

#include "tools/kyxhost/lib/PictureOrientation.h"

namespace kyxhost {

struct FilterGraphFreer {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

// What the graph does.
struct PictureSteps {
  // Deinterlace: every picture when `fieldOrder` says the stream is
  // interlaced, else only the pictures flagged interlaced.
  bool deinterlace = false;
  AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
  int squareWidth = 0;  // the width in square pixels; the height stays
  PictureOrientation orientation;
};

class PictureGraph {
 public:
  // Whether a stream or one of its pictures says it is interlaced.
  static bool Interlaced(AVFieldOrder order);
  static bool Interlaced(const AVFrame& frame);

  // The filters after the source, e.g.
  // "bwdif=mode=send_frame:parity=tff:deint=all,scale=...,format=rgba,transpose=dir=clock".
  static std::string Describe(const PictureSteps& steps, const AVFrame& first);

  // For pictures shaped like `first`, with timestamps in `timeBase`.
  bool Open(const AVFrame& first, AVRational timeBase, const PictureSteps& steps, std::string* error);
  const PictureSteps& Steps() const { return steps_; }
  // Whether `frame` has the size and format the graph was made for.
  bool Fits(const AVFrame& frame) const;
  // Hands a picture to the graph; null at the end of the input.
  bool Feed(const AVFrame* frame, std::string* error);
  // The next finished picture into *out; false when none is ready.
  bool Take(AVFrame* out);

 private:
  std::unique_ptr<AVFilterGraph, FilterGraphFreer> graph_;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  int width_ = 0, height_ = 0, format_ = -1;
  PictureSteps steps_;
};

}  // namespace kyxhost
