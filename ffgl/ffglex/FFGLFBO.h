// An off-screen render target: one framebuffer with one colour texture,
// linear filtering, clamp-to-edge, one level, no depth or stencil.
#pragma once

#include "ffgl/GlApi.h"

namespace ffglex {

class FFGLFBO {
 public:
  FFGLFBO() = default;
  ~FFGLFBO() = default;  // releases no GL object: Release does
  FFGLFBO(const FFGLFBO&) = delete;
  FFGLFBO& operator=(const FFGLFBO&) = delete;

  // Makes the target at width × height with the internal format (GL_RGBA8,
  // GL_RGBA16F or GL_RGBA32F). Fails at once, changing nothing, when the target
  // already holds a framebuffer; on any other failure it ends released.
  bool Initialise(GLsizei width, GLsizei height, GLenum internalFormat);
  void Release();

  bool Exists() const { return fbo_ != 0; }
  GLuint GetGLID() const { return fbo_; }
  GLuint GetTextureId() const { return texture_; }
  GLsizei GetWidth() const { return width_; }
  GLsizei GetHeight() const { return height_; }
  GLenum GetInternalFormat() const { return format_; }

 private:
  GLuint fbo_ = 0;
  GLuint texture_ = 0;
  GLsizei width_ = 0;
  GLsizei height_ = 0;
  GLenum format_ = 0;
};

}  // namespace ffglex
