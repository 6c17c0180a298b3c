// Small clips made and read back with FFmpeg's libraries, independently of
// kyxhost's own video code.
#pragma once

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/rational.h>
}

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/Image.h"

namespace kyxhost_test {

struct ClipRecipe {
  int width = 192;
  int height = 108;
  int frames = 40;
  AVRational rate{25, 1};
  // Presentation times in milliseconds; empty: frame / rate.
  std::vector<std::int64_t> millis;
  bool audio = true;  // a tone as long as the pictures
  std::string audioCodec = "aac";  // FFmpeg's encoder of the tone
  int audioStreams = 1;            // each carries the same tone

  // Straight-alpha pictures, rows bottom-up, `width` x `height`; empty:
  // TestPicture.
  std::function<kyxhost::Image(int frame)> picture;
  // A second video stream of the same size and length with these pictures.
  std::function<kyxhost::Image(int frame)> secondPicture;
  // The video stream marked as the default one (0 or 1); -1: none marked.
  int defaultStream = -1;
  // The stream's display matrix (nine numbers as FFmpeg keeps them); empty:
  // none.
  std::vector<std::int32_t> displayMatrix;
  AVRational pixelAspect{0, 1};  // 0/1: not given
  AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
  // Encoder and pixel format of the pictures (FFmpeg's names): lossless
  // RGBA PNG unless said otherwise.
  std::string codec = "png";
  std::string pixelFormat = "rgba";
  // Pictures encoded as interlaced, top field first (for codecs that can).
  bool interlacedPictures = false;
  std::string container = "mov";  // FFmpeg's muxer name
  bool indexAtFront = false;       // mov: the index before the pictures
};

// Frame `frame` of a test clip, straight alpha, rows bottom-up: transparent,
// with an opaque disc that moves left to right in the upper half and a
// half-transparent square near the bottom-left corner.
kyxhost::Image TestPicture(const ClipRecipe& recipe, int frame);

// Five pictures at uneven times (0, 40, 50, 130 and 300 ms) and no audio: a
// clip of variable frame rate.
ClipRecipe UnevenTimesRecipe();

// A .mov with the pictures in PNG (RGBA, lossless) and, if asked, a sine tone.
bool WriteTestClip(const std::string& path, const ClipRecipe& recipe, std::string* error);

// One picture in a file of its own through FFmpeg's image muxer, e.g. a JPEG.
bool WriteTestPicture(const std::string& path, const kyxhost::Image& picture, const std::string& codec,
                      const std::string& pixelFormat, std::string* error);

struct ClipFacts {
  std::string videoCodec;
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 1};
  bool hasAlpha = false;  // the decoded pixel format has an alpha channel
  std::vector<double> seconds;  // presentation time of each decoded frame from the first
  std::vector<kyxhost::Image> pictures;  // straight RGBA, rows bottom-up
  std::string audioCodec;  // empty without audio
  int audioPackets = 0;
  std::uint64_t audioDigest = 0;  // over every audio packet's bytes, in order
  double audioSeconds = 0.0;      // from the first audio packet's start to the last one's end
  // The decoded sound's first channel: root mean square (-1..1 full scale)
  // and sign changes per second (twice the frequency of a tone; a change
  // counts once the sound is 0.05 past zero).
  double audioRms = 0.0;
  double audioCrossingsPerSecond = 0.0;
  // The video stream's colour tags as the container gives them, before
  // anything is decoded.
  AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
  AVColorPrimaries colorPrimaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic colorTransfer = AVCOL_TRC_UNSPECIFIED;
  AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
  // The same tags as a decoder gives them with the first frame: a codec that
  // carries its own (ProRes, H.264) overrides the container's with them.
  AVColorSpace frameColorSpace = AVCOL_SPC_UNSPECIFIED;
  AVColorPrimaries frameColorPrimaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic frameColorTransfer = AVCOL_TRC_UNSPECIFIED;
};

bool ReadClip(const std::string& path, ClipFacts* facts, std::string* error);

}  // namespace kyxhost_test
