// A network tensor's texture and framebuffer: an RGBA32F array texture of up
// to four layers (slice s at layer s % 4, see matte_tensor.glsl), nearest
// filtering, every layer a colour attachment so one pass writes four slices.
#pragma once

#include "ffgl/GlApi.h"

namespace kyx {

class TensorTarget {
 public:
  TensorTarget() = default;
  ~TensorTarget() = default;  // releases no GL object: Release does
  TensorTarget(const TensorTarget&) = delete;
  TensorTarget& operator=(const TensorTarget&) = delete;

  // False, with nothing left behind, when the driver refuses the texture or
  // the framebuffer.
  bool Initialise(GLsizei width, GLsizei height, GLsizei layers);
  void Release();

  bool Exists() const { return fbo_ != 0; }
  GLuint GetGLID() const { return fbo_; }
  GLuint GetTextureId() const { return texture_; }
  GLsizei GetWidth() const { return width_; }
  GLsizei GetHeight() const { return height_; }

 private:
  GLuint fbo_ = 0;
  GLuint texture_ = 0;
  GLsizei width_ = 0, height_ = 0;
};

}  // namespace kyx
