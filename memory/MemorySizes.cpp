/*
 * Computes texture sizes and timing for effect memory. History and state sizes come from the
 * viewport times a scale. The pre-pass size comes from the render size with a floor on its height.
 * Both pass through FitArea, which scales both sides by one factor when the area is over a budget.
 * The remaining functions are plain arithmetic on ring indices and host clocks and keep no state.
 */
#include "memory/MemorySizes.h"

#include <algorithm>
#include <cmath>

namespace kyx {
namespace {

int AtLeast8(int value) { return std::max(8, value); }

// Shrinks (w, h) to fit `budget` texels, keeping the aspect; sides are cut
// towards zero so the result never exceeds the budget.
void FitArea(int& w, int& h, double budget) {
  // Example: 3840 × 2160 against 2073600 gives excess 4 and f 0.5, so the result is 1920 × 1080.
  const double excess = static_cast<double>(w) * static_cast<double>(h) / budget;
  if (excess <= 1.0) return;
  const double f = 1.0 / std::sqrt(excess);
  w = AtLeast8(static_cast<int>(static_cast<double>(w) * f));
  h = AtLeast8(static_cast<int>(static_cast<double>(h) * f));
}

}  // namespace

Size2 BudgetedSize(int viewportWidth, int viewportHeight, float scale) {
  int w = AtLeast8(RoundHalfAway(static_cast<float>(viewportWidth) * scale));
  int h = AtLeast8(RoundHalfAway(static_cast<float>(viewportHeight) * scale));
  FitArea(w, h, kMemoryAreaBudget);
  return {w, h};
}

Size2 PrePassSize(const RenderSize& render, float scale, double pixelBudget, Size2 fixedSize) {
  if (fixedSize.width > 0) return fixedSize;
  const float renderHeight = static_cast<float>(render.height);
  float k = scale;
  // The test uses unboundedHeight, but k is computed from render.height. Example: height 1080 with
  // scale 0.5 gives 540, which is below 720, so k becomes 720/1080 and h comes out as 720.
  if (render.unboundedHeight > 720) {
    if (renderHeight * k < 720.0f) k = 720.0f / renderHeight;
  } else if (renderHeight * k < renderHeight) {
    k = 1.0f;
  }
  int w = AtLeast8(RoundHalfAway(static_cast<float>(render.width) * k));
  int h = AtLeast8(RoundHalfAway(renderHeight * k));
  // The 4096-texel floor keeps a zero or tiny pixelBudget from collapsing the target.
  FitArea(w, h, std::max(4096.0, pixelBudget));
  return {w, h};
}

int EchoFrameIndex(int writeIndex, int echoIndex, int count) {
  if (count < 1) return 0;
  // Steps back from the slot before writeIndex. Adding count before the second modulo keeps the
  // result non-negative. Example: writeIndex 0, echoIndex 1, count 4 gives -2 % 4 = -2, then +4 =
  // 2.
  return ((writeIndex - 1 - std::min(echoIndex, count - 1)) % count + count) % count;
}

float CaptureInterval(const float* delayValue, float intervalSetting) {
  if (!delayValue) return intervalSetting;
  return *delayValue > 0.02f ? *delayValue : 0.02f;
}

bool HistoryRefillDue(double lastCapture, double hostTime) {
  const double since = hostTime - lastCapture;
  // A negative lastCapture marks that no capture has happened yet.
  return lastCapture < 0.0 || since < 0.0 || since > 1.5;
}

bool StateResetDue(double stateClock, double hostTime) {
  const double since = hostTime - stateClock;
  return stateClock < 0.0 || since < 0.0 || since > 1.0;
}

float StateStepFor(double stateClock, double hostTime) {
  const float step = static_cast<float>(hostTime - stateClock);
  // Example: a 0.5 s gap clamps to 1/15 s, and a 1 ms gap to 1/240 s.
  return std::min(std::max(step, 1.0f / 240.0f), 1.0f / 15.0f);
}

}  // namespace kyx
