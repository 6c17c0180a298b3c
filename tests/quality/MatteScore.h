// Scores a matte frame by frame against the reference mask: intersection
// over union, precision and recall of (matte >= kMatteOn) with all scored
// frames pooled, and flicker, the mean change of the matte (0..1) between
// consecutive frames where neither the reference nor the picture changes.
// Only pixels of the scored area count (ScoredArea.h).
#pragma once

#include <cstdint>

#include "tests/quality/Mask.h"
#include "tests/quality/QualityTable.h"
#include "tools/kyxhost/lib/Image.h"

namespace kyx_quality {

struct MatteFigures {
  int scoredFrames = 0;  // frames whose reference held enough person pixels
  int skippedFrames = 0; // frames added whose reference did not
  double iou = 0.0;
  double precision = 0.0;  // 0 when the matte is nowhere on
  double recall = 0.0;
  double flicker = 0.0;
  std::uint64_t stillPixels = 0;  // pixel pairs the flicker is the mean over
};

class MatteScore {
 public:
  MatteScore(const ReferenceSettings& settings, const Mask& scoredArea) : settings_(settings), area_(scoredArea) {}

  // The next frame in order: the matte as read from its picture (its red
  // channel), the reference mask and the picture the reference was made from,
  // all the same size.
  void Add(const kyxhost::Image& matte, const Mask& reference, const kyxhost::Image& picture);

  MatteFigures Figures() const;

 private:
  ReferenceSettings settings_;
  Mask area_;
  MatteFigures counts_;
  std::uint64_t truePositive_ = 0, falsePositive_ = 0, falseNegative_ = 0;
  double flickerSum_ = 0.0;
  bool havePrevious_ = false;
  kyxhost::Image previousMatte_, previousPicture_;
  Mask previousReference_;
};

}  // namespace kyx_quality
