// Two triangles covering the viewport: vPosition (location 0, vec4) in clip
// space and vUV (location 1, vec2) from 0 to 1.
#pragma once

#include "ffgl/GlApi.h"

namespace ffglex {

class FFGLScreenQuad {
 public:
  FFGLScreenQuad() = default;
  ~FFGLScreenQuad() = default;  // releases no GL object: Release does
  FFGLScreenQuad(const FFGLScreenQuad&) = delete;
  FFGLScreenQuad& operator=(const FFGLScreenQuad&) = delete;

  bool Initialise();
  // One draw call; leaves no vertex array bound.
  void Draw() const;
  void Release();
  bool IsReady() const { return vao_ != 0; }

 private:
  GLuint vao_ = 0;
  GLuint vbo_ = 0;
};

}  // namespace ffglex
