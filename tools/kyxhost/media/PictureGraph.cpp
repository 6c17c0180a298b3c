#include "tools/kyxhost/media/PictureGraph.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include "tools/kyxhost/media/AvHandles.h"

namespace kyxhost {
namespace {

// The scale filter's name of the matrix for a YUV picture whose colour space
// may be unspecified: BT.709 from 720 lines up, else BT.601.
const char* MatrixName(AVColorSpace space, int height) {
  if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RGB) space = height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
  switch (space) {
    case AVCOL_SPC_BT709: return "bt709";
    case AVCOL_SPC_FCC: return "fcc";
    case AVCOL_SPC_SMPTE240M: return "smpte240m";
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return "bt2020";
    default: return "bt601";  // BT.470 BG, SMPTE 170M and whatever the scaler does not know
  }
}

// The filters that show a picture stored top-down as the orientation asks:
// a stored pixel (x, y) lands at X = xx x + yx y, Y = xy x + yy y.
std::string TurnFilters(const PictureOrientation& o) {
  if (o.Upright()) return "";
  if (!o.SwapsSides()) {
    std::string filters;
    if (o.Xx() < 0) filters += ",hflip";
    if (o.Yy() < 0) filters += ",vflip";
    return filters;
  }
  // transpose: 0 X = y, Y = x; 1 X = -y, Y = x; 2 X = y, Y = -x; 3 both negative.
  const int dir = (o.Yx() < 0 ? 1 : 0) + (o.Xy() < 0 ? 2 : 0);
  static const char* const kDirections[4] = {"cclock_flip", "clock", "cclock", "clock_flip"};
  return std::string(",transpose=dir=") + kDirections[dir];
}

}  // namespace

bool PictureGraph::Interlaced(AVFieldOrder order) {
  return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
}

bool PictureGraph::Interlaced(const AVFrame& frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
  return frame.flags & AV_FRAME_FLAG_INTERLACED;
#else
  return frame.interlaced_frame != 0;
#endif
}

std::string PictureGraph::Describe(const PictureSteps& steps, const AVFrame& first) {
  std::string filters;
  if (steps.deinterlace) {
    // The display order decides the parity: TB is coded top first, shown bottom first.
    const AVFieldOrder order = steps.fieldOrder;
    const char* parity = order == AV_FIELD_TT || order == AV_FIELD_BT   ? "tff"
                         : order == AV_FIELD_BB || order == AV_FIELD_TB ? "bff"
                                                                        : "auto";
    filters += std::string("bwdif=mode=send_frame:parity=") + parity + ":deint=" + (Interlaced(order) ? "all" : "interlaced") + ",";
  }
  filters += "scale=w=" + std::to_string(steps.squareWidth) + ":h=" + std::to_string(first.height) +
             ":flags=bilinear+accurate_rnd:in_color_matrix=" + MatrixName(first.colorspace, first.height) +
             ":in_range=" + (first.color_range == AVCOL_RANGE_JPEG ? "full" : "limited") +
             ":out_range=full,format=rgba";
  return filters + TurnFilters(steps.orientation);
}

bool PictureGraph::Open(const AVFrame& first, AVRational timeBase, const PictureSteps& steps, std::string* error) {
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) return *error = "out of memory", false;
  const AVRational aspect = first.sample_aspect_ratio.num > 0 ? first.sample_aspect_ratio : AVRational{1, 1};
  const std::string source = "video_size=" + std::to_string(first.width) + "x" + std::to_string(first.height) +
                             ":pix_fmt=" + std::to_string(first.format) + ":time_base=" + std::to_string(timeBase.num) +
                             "/" + std::to_string(timeBase.den) + ":pixel_aspect=" + std::to_string(aspect.num) + "/" +
                             std::to_string(aspect.den);
  int code = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", source.c_str(), nullptr,
                                          graph_.get());
  if (code >= 0)
    code = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_.get());
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  if (code >= 0 && (!outputs || !inputs)) code = AVERROR(ENOMEM);
  if (code >= 0) {
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    code = avfilter_graph_parse_ptr(graph_.get(), Describe(steps, first).c_str(), &inputs, &outputs, nullptr);
  }
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  if (code >= 0) code = avfilter_graph_config(graph_.get(), nullptr);
  if (code < 0) {
    graph_.reset();
    return *error = AvErrorText(code), false;
  }
  width_ = first.width, height_ = first.height, format_ = first.format;
  steps_ = steps;
  return true;
}

bool PictureGraph::Fits(const AVFrame& frame) const {
  return frame.width == width_ && frame.height == height_ && frame.format == format_;
}

bool PictureGraph::Feed(const AVFrame* frame, std::string* error) {
  int code = av_buffersrc_add_frame_flags(source_, const_cast<AVFrame*>(frame), AV_BUFFERSRC_FLAG_KEEP_REF);
  if (code < 0) return *error = AvErrorText(code), false;
  return true;
}

bool PictureGraph::Take(AVFrame* out) { return av_buffersink_get_frame(sink_, out) >= 0; }

}  // namespace kyxhost
