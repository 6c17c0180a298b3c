// The size rules of a frame: field size, render scale and render size, and
// the frame step.
#pragma once

namespace kyx {

struct Size2 {
  int width = 0;
  int height = 0;
  bool operator==(const Size2& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size2& o) const { return !(*this == o); }
};

constexpr int kFieldWidth = 480;

// 480 × fh from the viewport the host last reported; each side counts as at
// least 1, fh is at least 16 and at most the context's maximum texture size
// (no cap while that size is not known, 0).
Size2 FieldSizeFor(unsigned viewportWidth, unsigned viewportHeight, int maxTextureSize = 0);

// The Render_Scale rule; optionIndexValue is the parameter's value (0 when the
// effect has no such parameter).
float RenderScaleFor(float optionIndexValue, int viewportWidth, int viewportHeight);

struct RenderSize {
  int width = 0;
  int height = 0;
  int unboundedHeight = 0;  // the rounded height before the lower bound of 16
};
RenderSize RenderSizeFor(int viewportWidth, int viewportHeight, float scale);

// Outputs above this many render pixels pre-filter the inertia displacement
// in its own field-size pass.
bool IsBigOutput(bool genericInertia, const RenderSize& size);

// The host-time step since the previous frame, 1/60 when there is none or the
// time did not advance, else limited to 1/240 … 1/15 s.
float FrameStepFor(double previousHostTime, double hostTime);

// A per-1/60 s factor raised to 60 × step, in double precision.
float PerFrameFactor(double factorPer60th, float step);

// Nearest integer, halves away from zero.
int RoundHalfAway(double value);

}  // namespace kyx
