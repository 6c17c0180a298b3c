// One framebuffer that draws into the colour textures of two existing targets
// of one size at once: fragment output 0 goes to the first, output 1 to the
// second. It owns only the framebuffer; the textures stay the targets'.
#pragma once

#include "ffgl/GlApi.h"

#include "ffgl/ffglex/FFGLFBO.h"

namespace kyx {

class DualTarget {
 public:
  DualTarget() = default;
  ~DualTarget() = default;  // releases no GL object: Release does
  DualTarget(const DualTarget&) = delete;
  DualTarget& operator=(const DualTarget&) = delete;

  // Fails, changing nothing, when already attached or when the targets are
  // missing or of different sizes; on any other failure it ends released.
  bool Attach(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second);
  void Release();

  bool Exists() const { return fbo_ != 0; }
  GLuint GetGLID() const { return fbo_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

 private:
  GLuint fbo_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kyx
