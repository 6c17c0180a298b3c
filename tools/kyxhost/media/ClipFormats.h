// The codecs and containers `kyxhost render` writes clips in.
#pragma once

#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace kyxhost {

struct ClipCodec {
  const char* name;     // the --codec name
  const char* encoder;  // FFmpeg's encoder
  AVPixelFormat pixels; // what the encoder is fed
  bool alpha;           // carries transparency
  int blockSize;        // width and height must be multiples of this
};

struct ClipContainer {
  const char* extension;     // ".mov"
  const char* muxer;         // FFmpeg's muxer name
  const char* defaultCodec;  // used when --codec is not given
};

// Null when `name` is none of ours.
const ClipCodec* FindClipCodec(const std::string& name);
// By the path's extension (any case); null when it is none of ours.
const ClipContainer* FindClipContainer(const std::string& path);

}  // namespace kyxhost
