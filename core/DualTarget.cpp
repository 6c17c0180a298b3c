/*
 * Builds one framebuffer over the colour textures of two equal-size targets. Attach checks both
 * targets, attaches the first as output 0 and the second as output 1, and restores the caller's
 * bindings. Release deletes the framebuffer and zeroes the size, and it also undoes a failed
 * Attach.
 */
#include "core/DualTarget.h"

namespace kyx {

bool DualTarget::Attach(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second) {
  if (fbo_ != 0 || !first.Exists() || !second.Exists()) return false;
  if (first.GetWidth() != second.GetWidth() || first.GetHeight() != second.GetHeight()) return false;
  glGenFramebuffers(1, &fbo_);
  if (fbo_ == 0) return false;

  // Binding GL_FRAMEBUFFER replaces both the draw and the read binding, so each is saved and
  // restored on its own before the status decides the result.
  GLint previousDraw = 0, previousRead = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.GetTextureId(), 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.GetTextureId(), 0);
  // The draw buffers belong to the framebuffer: set once, they hold whenever it is bound.
  const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(2, outputs);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Release();
    return false;
  }
  // The size is recorded only once the framebuffer is complete.
  width_ = first.GetWidth();
  height_ = first.GetHeight();
  return true;
}

void DualTarget::Release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  fbo_ = 0;
  width_ = 0;
  height_ = 0;
}

}  // namespace kyx
