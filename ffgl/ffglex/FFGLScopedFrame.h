// Guards the host's context across one process request. However the frame
// ends, the active texture unit is unit 0 afterwards; when it ends by an
// exception (a failed allocation deep inside a pass), the bindings the
// passes had made are undone as well: no program, no vertex array, no 2D
// texture on the units the effects use, and the host's framebuffers and
// viewport as they were at entry.
#pragma once

#include "ffgl/GlApi.h"

#include <exception>

namespace ffglex {

class ScopedFrameState {
 public:
  // Units 0 … 15: every unit a pass of ours binds.
  static constexpr GLuint kUnitsUsed = 16;

  ScopedFrameState() : exceptions_(std::uncaught_exceptions()) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
  }
  ~ScopedFrameState() {
    if (std::uncaught_exceptions() > exceptions_) Unwind();
    glActiveTexture(GL_TEXTURE0);
  }
  ScopedFrameState(const ScopedFrameState&) = delete;
  ScopedFrameState& operator=(const ScopedFrameState&) = delete;

 private:
  void Unwind() const {
    glUseProgram(0);
    glBindVertexArray(0);
    for (GLuint unit = 0; unit < kUnitsUsed; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  }

  int exceptions_;
  GLint draw_ = 0;
  GLint read_ = 0;
  GLint viewport_[4] = {0, 0, 0, 0};
};

}  // namespace ffglex
