// What the generic inertia block of the main program should do with a
// physics field read back from the GPU, computed on the CPU.
#pragma once

#include <algorithm>
#include <cmath>

#include "pipeline/PipelineRig.h"

namespace kyxtest {

// The nine-tap Vogel-disc average of the spring displacement (ba) at
// picture position (u, v); x offsets scaled by height / width.
inline void NineTapDisplacement(const kyxhost::FloatImage& P, double u, double v, double aspYX, double out[2]) {
  double sum[2] = {0.0, 0.0};
  for (int k = 0; k < 9; ++k) {
    const double a = 2.39996 * k, r = k == 0 ? 0.0 : 0.04 * std::sqrt(k / 8.0), w = k == 0 ? 2.0 : 1.0;
    float t[4];
    Bilinear(P, std::clamp(u + std::cos(a) * r * aspYX, 0.0, 1.0), std::clamp(v + std::sin(a) * r, 0.0, 1.0), t);
    sum[0] += w * t[2];
    sum[1] += w * t[3];
  }
  out[0] = sum[0] / 10.0;
  out[1] = sum[1] / 10.0;
}

// The low-passed displacement limited to 0.02 and faded in above 0.0015, so
// that a body at rest does not jitter.
inline void LimitDisplacement(double dm[2]) {
  const double length = std::hypot(dm[0], dm[1]);
  const double limit = length > 0.02 ? 0.02 / length : 1.0;
  const double t = std::clamp((length - 0.0015) / 0.0035, 0.0, 1.0);
  const double fade = t * t * (3.0 - 2.0 * t);
  dm[0] *= limit * fade;
  dm[1] *= limit * fade;
}

// The displacement the block applies at (u, v) with the in-place low-pass;
// the effect then reads its input at (u, v) − displacement × Inertia.
inline void ExpectedShift(const kyxhost::FloatImage& P, double u, double v, double aspYX, double out[2]) {
  NineTapDisplacement(P, u, v, aspYX, out);
  LimitDisplacement(out);
}

}  // namespace kyxtest
