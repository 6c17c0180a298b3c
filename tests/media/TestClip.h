// Small clips made and read back with FFmpeg's libraries, independently of
// kyxhost's own video code.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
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
  bool audio = true;  // AAC, as long as the pictures
};

// Frame `frame` of a test clip, straight alpha, rows bottom-up: transparent,
// with an opaque disc that moves left to right in the upper half and a
// half-transparent square near the bottom-left corner.
kyxhost::Image TestPicture(const ClipRecipe& recipe, int frame);

// A .mov with the pictures in PNG (RGBA, lossless) and, if asked, a sine tone.
bool WriteTestClip(const std::string& path, const ClipRecipe& recipe, std::string* error);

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
};

bool ReadClip(const std::string& path, ClipFacts* facts, std::string* error);

}  // namespace kyxhost_test
