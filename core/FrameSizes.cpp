/*
 * Pure arithmetic for sizing a frame: the field grid, the render scale and size, the big-output
 * test, and the clamped frame step with its per-step decay factor. No GL state is touched.
 */
#include "core/FrameSizes.h"

#include <algorithm>
#include <cmath>

namespace kyx {

int RoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

Size2 FieldSizeFor(unsigned viewportWidth, unsigned viewportHeight, int maxTextureSize) {
  const double vw = std::max(1u, viewportWidth);
  const double vh = std::max(1u, viewportHeight);
  // Rounded in double and capped before the conversion: a tall, thin viewport
  // asks for more rows than the context can make.
  // An unknown size still keeps the count an int.
  const double cap = maxTextureSize > 0 ? std::max(16, maxTextureSize) : 1 << 30;
  // For a 1920×1080 viewport, 480 × 1080 / 1920 gives 270 rows, so the field is 480×270.
  const double rows = std::min(std::round(kFieldWidth * vh / vw), cap);
  const int fh = std::max(16, static_cast<int>(rows));
  return {kFieldWidth, fh};
}

float RenderScaleFor(float optionIndexValue, int viewportWidth, int viewportHeight) {
  const int index = std::isfinite(optionIndexValue) ? static_cast<int>(std::lround(optionIndexValue)) : 0;
  switch (index) {
    case 1:
      return 1.0f;
    case 2:
      return 0.75f;
    case 3:
      return 0.5f;
    default:
      break;
  }
  // This is the automatic choice, for index 0 or any unlisted value. It scales by the square root
  // of a fixed pixel budget over the viewport's pixels; for example, 7680×4320 gives sqrt(0.25) =
  // 0.5. Ratios of 0.92 and above, including those above 1 for small viewports, give 1.
  const double n = static_cast<double>(viewportWidth) * static_cast<double>(viewportHeight);
  if (n <= 1.0) return 1.0f;
  const double r = std::sqrt(8294400.0 / n);
  return r < 0.92 ? static_cast<float>(r) : 1.0f;
}

RenderSize RenderSizeFor(int viewportWidth, int viewportHeight, float scale) {
  RenderSize size;
  // Both the width and the bounded height are at least 16; for example, 1920×1080 at 0.5 gives
  // 960×540.
  size.width = std::max(16, static_cast<int>(std::lround(static_cast<float>(viewportWidth) * scale)));
  size.unboundedHeight = static_cast<int>(std::lround(static_cast<float>(viewportHeight) * scale));
  size.height = std::max(16, size.unboundedHeight);
  return size;
}

bool IsBigOutput(bool genericInertia, const RenderSize& size) {
  return genericInertia && static_cast<double>(size.width) * static_cast<double>(size.height) > 4000000.0;
}

float FrameStepFor(double previousHostTime, double hostTime) {
  constexpr float kDefault = 1.0f / 60.0f;
  if (!std::isfinite(previousHostTime) || !std::isfinite(hostTime)) return kDefault;
  if (previousHostTime < 0.0 || previousHostTime >= hostTime) return kDefault;
  const float step = static_cast<float>(hostTime - previousHostTime);
  // Because the step is clamped, a one-second stall counts as only 1/15 s.
  return std::min(std::max(step, 1.0f / 240.0f), 1.0f / 15.0f);
}

float PerFrameFactor(double factorPer60th, float step) {
  // A decay of 0.92 per 1/60 s over a 1/30 s step gives 0.92² = 0.8464.
  return static_cast<float>(std::pow(factorPer60th, 60.0 * static_cast<double>(step)));
}

}  // namespace kyx
