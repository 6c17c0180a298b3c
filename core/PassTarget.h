// The pass contract: a pass names its target, and binding it sets the
// viewport to the target's size. On leaving, the host's framebuffers and
// viewport come back from the frame context, where the effect took them once
// at the start of the frame: no binding asks GL what was bound.
#pragma once

#include "ffgl/GlApi.h"

#include "core/FrameContext.h"
#include "ffgl/ffglex/FFGLFBO.h"

namespace kyx {

// Rebinds the host's framebuffers and viewport as the frame found them.
inline void BindHost(const FrameContext& f) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f.hostDraw);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, f.hostRead);
  glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
}

class ScopedPassTarget {
 public:
  // A framebuffer of width x height (several colour outputs, for instance).
  ScopedPassTarget(const FrameContext& f, GLuint framebuffer, int width, int height) : frame_(f) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
  }
  ScopedPassTarget(const FrameContext& f, const ffglex::FFGLFBO& target)
      : ScopedPassTarget(f, target.GetGLID(), target.GetWidth(), target.GetHeight()) {}
  ~ScopedPassTarget() { BindHost(frame_); }
  ScopedPassTarget(const ScopedPassTarget&) = delete;
  ScopedPassTarget& operator=(const ScopedPassTarget&) = delete;

 private:
  const FrameContext& frame_;
};

}  // namespace kyx
