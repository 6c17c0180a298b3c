// The reduced-size main destination and the blit that brings it back.
#pragma once

#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameSizes.h"
#include "core/RenderTargetPool.h"

namespace kyx {

struct ScaledOutput {
  ffglex::FFGLShader blitProgram;
  SharedTarget target;
  Size2 size;  // 0 × 0 when the frame renders directly
  bool blitFailed = false;
};

}  // namespace kyx
