/*
 * Wraps one libavfilter graph of buffer, bwdif and buffersink for a run of pictures of one size
 * and pixel format. Open builds and configures the graph from the first picture and must succeed
 * before Feed or Take is called. Fits tells the caller when a picture no longer matches what Open
 * recorded. Pictures are then pushed in with Feed and pulled out with Take. A null Feed makes
 * bwdif release the picture it holds back, which the following Take calls return.
 */
#include "tools/kyxhost/media/Deinterlacer.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include "tools/kyxhost/media/AvHandles.h"

namespace kyxhost {

bool Deinterlacer::Interlaced(AVFieldOrder order) {
  return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
}

bool Deinterlacer::Interlaced(const AVFrame& frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
  return frame.flags & AV_FRAME_FLAG_INTERLACED;
#else
  return frame.interlaced_frame != 0;
#endif
}

bool Deinterlacer::Open(const AVFrame& first, AVRational timeBase, AVFieldOrder order, std::string* error) {
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) return *error = "out of memory", false;
  // An unset aspect (numerator 0 or below) is passed as 1:1 so the buffer source always gets a
  // positive ratio.
  const AVRational aspect = first.sample_aspect_ratio.num > 0 ? first.sample_aspect_ratio : AVRational{1, 1};
  // The pixel format is passed as its enum number, and the time base and aspect as "num/den" text.
  const std::string source = "video_size=" + std::to_string(first.width) + "x" + std::to_string(first.height) +
                             ":pix_fmt=" + std::to_string(first.format) + ":time_base=" + std::to_string(timeBase.num) +
                             "/" + std::to_string(timeBase.den) + ":pixel_aspect=" + std::to_string(aspect.num) + "/" +
                             std::to_string(aspect.den);
  // The display order decides the parity: TB is coded top first, shown bottom first.
  const char* parity = order == AV_FIELD_TT || order == AV_FIELD_BT   ? "tff"
                       : order == AV_FIELD_BB || order == AV_FIELD_TB ? "bff"
                                                                      : "auto";
  // A stream whose order names a field arrangement gets deint=all, so every picture is processed;
  // for example, a progressive or unknown order gives parity=auto:deint=interlaced, so only
  // pictures flagged interlaced are changed.
  const std::string filter = std::string("mode=send_frame:parity=") + parity +
                             ":deint=" + (Interlaced(order) ? "all" : "interlaced");
  AVFilterContext* deinterlace = nullptr;
  // Each step runs only while every earlier one succeeded, so the first negative code skips the
  // rest and reaches the single error branch below.
  int code = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", source.c_str(), nullptr,
                                          graph_.get());
  if (code >= 0)
    code = avfilter_graph_create_filter(&deinterlace, avfilter_get_by_name("bwdif"), "deinterlace", filter.c_str(),
                                        nullptr, graph_.get());
  if (code >= 0)
    code = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_.get());
  if (code >= 0) code = avfilter_link(source_, 0, deinterlace, 0);
  if (code >= 0) code = avfilter_link(deinterlace, 0, sink_, 0);
  if (code >= 0) code = avfilter_graph_config(graph_.get(), nullptr);
  if (code < 0) {
    // Freeing the graph also frees every filter already created in it.
    graph_.reset();
    return *error = AvErrorText(code), false;
  }
  // Recorded only after the whole graph is configured, so Fits compares against the last
  // successful Open.
  width_ = first.width, height_ = first.height, format_ = first.format;
  return true;
}

bool Deinterlacer::Fits(const AVFrame& frame) const {
  return frame.width == width_ && frame.height == height_ && frame.format == format_;
}

bool Deinterlacer::Feed(const AVFrame* frame, std::string* error) {
  // KEEP_REF makes the source take its own reference, so the caller still owns and unreferences
  // its frame.
  int code = av_buffersrc_add_frame_flags(source_, const_cast<AVFrame*>(frame), AV_BUFFERSRC_FLAG_KEEP_REF);
  if (code < 0) return *error = AvErrorText(code), false;
  return true;
}

// A negative result covers both "needs more input" while bwdif waits for the next picture and end
// of stream after the flush.
bool Deinterlacer::Take(AVFrame* out) { return av_buffersink_get_frame(sink_, out) >= 0; }

}  // namespace kyxhost
