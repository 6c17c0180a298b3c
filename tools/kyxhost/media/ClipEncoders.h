// How each clip codec and container of lib/ClipFormats.h is made with
// FFmpeg's libraries: the encoder, the pixels it is fed, its settings, the
// muxer, and what audio it is given when the input's cannot go in as it is.
#pragma once

#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "tools/kyxhost/lib/ClipFormats.h"

namespace kyxhost {

struct ClipEncoder {
  const char* codec;     // ClipCodec::name
  const char* encoder;   // FFmpeg's encoder
  AVPixelFormat pixels;  // what the encoder is fed
  // The range the pictures are converted to, which the clip is tagged with
  // beside BT.709 primaries, transfer and matrix.
  AVColorRange range;
  const char* options;   // the encoder's private options, "key=value:key=value"
};

struct ClipMuxer {
  const char* extension;     // ClipContainer::extension
  const char* muxer;         // FFmpeg's muxer name
  const char* options;       // the muxer's options, "key=value:key=value"; may be empty
  const char* audioEncoder;  // for audio that cannot be copied into it
};

// Null when the name is none of ours.
const ClipEncoder* FindClipEncoder(const std::string& codec);
const ClipMuxer* FindClipMuxer(const std::string& path);

}  // namespace kyxhost
