/*
 * Creates and frees the framebuffer and colour texture an FFGLFBO holds. Initialise checks the
 * size against the context's limit, then makes the texture and attaches it. It then rebinds the 2D
 * texture and the draw and read framebuffers it found, on success and on failure alike. Release
 * deletes whatever exists and zeroes the ids and sizes.
 */
#include "ffgl/ffglex/FFGLFBO.h"

namespace ffglex {

bool FFGLFBO::Initialise(GLsizei width, GLsizei height, GLenum internalFormat) {
  if (fbo_ != 0) return false;
  if (width <= 0 || height <= 0) return false;
  // A size the context cannot make fails here rather than leaving an error
  // pending in the host's context.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // A reported maximum of 0 or less skips the check. With 16384, a 20000 × 100 request fails here.
  if (maxSize > 0 && (width > maxSize || height > maxSize)) return false;
  glGenFramebuffers(1, &fbo_);
  if (fbo_ == 0) {
    Release();
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = internalFormat;

  GLint previousTexture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // GL_RGBA8 takes unsigned bytes and the float formats take GL_FLOAT. No pixels are uploaded, so
  // the type only has to suit the format.
  const GLenum type = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, type,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Pins the texture to level 0, the only level allocated.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));

  GLint previousDraw = 0, previousRead = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Draw and read are restored separately, because binding GL_FRAMEBUFFER set both of them to
  // fbo_.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // The allocation failed (out of memory): take the error it raised with it.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    Release();
    return false;
  }
  return true;
}

void FFGLFBO::Release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (texture_) glDeleteTextures(1, &texture_);
  // Both ids are zeroed even where no delete ran, so Exists turns false and Initialise may run
  // again.
  fbo_ = 0;
  texture_ = 0;
  width_ = 0;
  height_ = 0;
}

}  // namespace ffglex
