// The clips kyxhost writes: codecs and containers by the names a user gives,
// with what a command needs to know of them before anything is encoded.
// Nothing here needs FFmpeg; how each is encoded is media/ClipEncoders.h.
#pragma once

#include <string>

namespace kyxhost {

struct ClipCodec {
  const char* name;  // the --codec name
  bool alpha;        // carries transparency
  int blockSize;     // width and height must be multiples of this
};

struct ClipContainer {
  const char* extension;     // ".mov"
  const char* defaultCodec;  // used when --codec is not given
};

// Null when `name` is none of ours.
const ClipCodec* FindClipCodec(const std::string& name);
// By the path's extension (any case); null when it is none of ours.
const ClipContainer* FindClipContainer(const std::string& path);
// Whether `path` names a clip (FindClipContainer finds it).
bool IsClipPath(const std::string& path);

// For messages: "hap_alpha, prores_4444 or h264" ("hap_alpha or
// prores_4444" of those with alpha), ".mov, .mp4 or .mkv".
std::string ClipCodecNames(bool withAlphaOnly = false);
std::string ClipExtensionNames();
// For help texts: "hap_alpha for .mov, h264 for .mp4 or prores_4444 for .mkv".
std::string ClipDefaultCodecs();

// The extension of `path`, lower case, with its dot; empty without one.
std::string LowerExtension(const std::string& path);

}  // namespace kyxhost
