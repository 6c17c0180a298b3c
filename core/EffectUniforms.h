// The uniforms every program assembled from the effect's text receives from
// the host side: the standard ones (resolution, time, deltaTime, frame, bpm,
// phase) and one per parameter.
#pragma once

#include "ffgl/ffglex/FFGLShader.h"

namespace kyx {

class EffectUniforms {
 public:
  virtual void Send(ffglex::FFGLShader& program) = 0;

 protected:
  ~EffectUniforms() = default;
};

}  // namespace kyx
