#include "tools/kyxhost/media/PictureShape.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kyxhost {
namespace {

// Beyond these a pixel aspect is taken for damage, not for anamorphic video.
constexpr double kWidestPixel = 10.0;
// The cosine of a degree: a matrix column within a degree of an axis counts
// as that axis.
constexpr double kStraight = 0.99985;

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

const std::int32_t* DisplayMatrix(const AVStream& stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
  const AVPacketSideData* data = av_packet_side_data_get(stream.codecpar->coded_side_data,
                                                         stream.codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  if (!data || data->size < 9 * sizeof(std::int32_t)) return nullptr;
  return reinterpret_cast<const std::int32_t*>(data->data);
#else
  size_t size = 0;
  const std::uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(std::int32_t)) return nullptr;
  return reinterpret_cast<const std::int32_t*>(data);
#endif
}

// Which screen axis one column of the matrix sends a stored axis to: the
// first or second of the pair, with its sign; false unless it is (almost)
// one of the two.
bool AxisOf(double first, double second, int* toFirst, int* toSecond) {
  const double length = std::hypot(first, second);
  if (!(length > 0.0)) return false;
  *toFirst = *toSecond = 0;
  if (std::fabs(first) > kStraight * length) *toFirst = first > 0 ? 1 : -1;
  else if (std::fabs(second) > kStraight * length) *toSecond = second > 0 ? 1 : -1;
  else return false;
  return true;
}

}  // namespace

int PictureShape::SquareWidth(int width) const {
  if (pixelAspect.num == pixelAspect.den) return width;
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * pixelAspect.num / pixelAspect.den)));
}

PictureShape StreamPictureShape(AVFormatContext* format, AVStream* stream, bool squarePixels, int width, int height,
                                std::vector<std::string>* notes) {
  PictureShape shape;
  const AVRational aspect = av_guess_sample_aspect_ratio(format, stream, nullptr);
  if (squarePixels && aspect.num > 0 && aspect.den > 0) {
    const double ratio = av_q2d(aspect);
    PictureShape stretched;
    stretched.pixelAspect = av_make_q(aspect.num, aspect.den);
    if (ratio <= kWidestPixel && ratio >= 1.0 / kWidestPixel && stretched.SquareWidth(width) != width) {
      shape.pixelAspect = stretched.pixelAspect;
      notes->push_back("input resampled to square pixels: " + Size(width, height) + " with " +
                       std::to_string(aspect.num) + ":" + std::to_string(aspect.den) + " pixels is shown at " +
                       Size(shape.SquareWidth(width), height));
    }
  }

  // The matrix maps a stored pixel (x, y), rows from the top, to the screen:
  // x' = m[0] x + m[3] y, y' = m[1] x + m[4] y (16.16 fixed point).
  if (const std::int32_t* m = DisplayMatrix(*stream)) {
    int xx, yx, xy, yy;
    PictureOrientation turned;
    if (AxisOf(m[0], m[3], &xx, &yx) && AxisOf(m[1], m[4], &xy, &yy) && PictureOrientation::FromAxes(xx, xy, yx, yy, &turned)) {
      shape.orientation = turned;
      if (!turned.Upright()) {
        const int w = shape.SquareWidth(width);
        notes->push_back("input turned as its display matrix asks: " + turned.Describe() + ", shown at " +
                         (turned.SwapsSides() ? Size(height, w) : Size(w, height)));
      }
    } else {
      const double degrees = -av_display_rotation_get(m);  // clockwise
      if (std::isfinite(degrees)) {
        char turn[32];
        std::snprintf(turn, sizeof turn, "%.0f", degrees);
        notes->push_back(std::string("input left as stored: its display matrix asks for a turn of ") + turn +
                         "° clockwise, and kyxhost turns pictures only by quarter turns");
      }
    }
  }
  return shape;
}

}  // namespace kyxhost
