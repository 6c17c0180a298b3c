/*
 * Accumulates matte quality over a sequence of frames. Add counts true and false positives and
 * false negatives inside the scored area, plus the matte's change on still pixels against the
 * frame stored by the previous call. Figures turns the pooled counts into ratios. Add must be
 * called in frame order, because flicker depends on which frame came before.
 */
#include "tests/quality/MatteScore.h"

#include <algorithm>
#include <cstdlib>

namespace kyx_quality {

void MatteScore::Add(const kyxhost::Image& matte, const Mask& reference, const kyxhost::Image& picture) {
  const int w = reference.width, h = reference.height;
  std::uint64_t referencePixels = 0, tp = 0, fp = 0, fn = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!area_.At(x, y)) continue;
      const bool person = reference.At(x, y) != 0;
      // The matte is read from its red channel and counts as on at or above kMatteOn.
      const bool on = matte.Pixel(x, y)[0] >= kMatteOn;
      referencePixels += person;
      tp += person && on;
      fp += !person && on;
      fn += person && !on;
    }
  }
  // A frame with too few reference pixels adds nothing to the pooled counts, but it still feeds
  // flicker and becomes the previous frame.
  if (referencePixels >= static_cast<std::uint64_t>(settings_.minReferencePixels)) {
    ++counts_.scoredFrames;
    truePositive_ += tp;
    falsePositive_ += fp;
    falseNegative_ += fn;
  } else {
    ++counts_.skippedFrames;
  }

  if (havePrevious_) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // A pixel is still only when its reference label is unchanged and its largest RGB change
        // is at most stillThreshold. For example, 90 to 101 is a change of 11, which exceeds 10
        // and is skipped.
        if (!area_.At(x, y) || reference.At(x, y) != previousReference_.At(x, y)) continue;
        const std::uint8_t* now = picture.Pixel(x, y);
        const std::uint8_t* before = previousPicture_.Pixel(x, y);
        int change = 0;
        for (int c = 0; c < 3; ++c) change = std::max(change, std::abs(now[c] - before[c]));
        if (change > settings_.stillThreshold) continue;
        flickerSum_ += std::abs(matte.Pixel(x, y)[0] - previousMatte_.Pixel(x, y)[0]) / 255.0;
        ++counts_.stillPixels;
      }
    }
  }
  // The frame is stored after scoring so the next call compares against it. The first call
  // therefore only stores.
  previousMatte_ = matte;
  previousPicture_ = picture;
  previousReference_ = reference;
  havePrevious_ = true;
}

MatteFigures MatteScore::Figures() const {
  MatteFigures f = counts_;
  const double tp = static_cast<double>(truePositive_);
  const std::uint64_t unionPixels = truePositive_ + falsePositive_ + falseNegative_;
  // Each ratio is 0 when its denominator is 0. For example, 8 right, 8 wrong and 8 missed give an
  // IoU of 8/24, and precision and recall of 8/16.
  f.iou = unionPixels ? tp / unionPixels : 0.0;
  f.precision = truePositive_ + falsePositive_ ? tp / (truePositive_ + falsePositive_) : 0.0;
  f.recall = truePositive_ + falseNegative_ ? tp / (truePositive_ + falseNegative_) : 0.0;
  f.flicker = f.stillPixels ? flickerSum_ / f.stillPixels : 0.0;
  return f;
}

}  // namespace kyx_quality
