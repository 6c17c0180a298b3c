// Small GL helpers shared by the frame's passes.
#pragma once

#include "ffgl/GlApi.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "core/FrameSizes.h"

namespace kyx {

// Restores the viewport current at construction.
class SavedViewport {
 public:
  SavedViewport() { glGetIntegerv(GL_VIEWPORT, viewport_); }
  ~SavedViewport() { glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]); }
  SavedViewport(const SavedViewport&) = delete;
  SavedViewport& operator=(const SavedViewport&) = delete;

 private:
  GLint viewport_[4];
};

// Clears a target to transparent black at its own size; leaves the viewport
// at that size.
inline void ClearTarget(const ffglex::FFGLFBO& target) {
  ffglex::ScopedFBOBinding binding(target.GetGLID());
  glViewport(0, 0, target.GetWidth(), target.GetHeight());
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Whether a target exists at `size`.
inline bool HasSize(const ffglex::FFGLFBO& target, Size2 size) {
  return target.Exists() && target.GetWidth() == size.width && target.GetHeight() == size.height;
}

// Binds a texture on a unit for a pass and points the sampler at it.
inline void BindUnit(ffglex::FFGLShader& shader, const char* sampler, GLuint unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  shader.SetInt(sampler, static_cast<int>(unit));
}

inline void UnbindUnit(GLuint unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Unbinds the first `count` units from the highest down, leaving unit 0 active.
inline void UnbindUnits(GLuint count) {
  for (GLuint unit = count; unit-- > 0;) UnbindUnit(unit);
}

}  // namespace kyx
