// What the field and memory stages hand the stages after them: texture names,
// 0 where a stage made nothing.
#pragma once

#include "ffgl/GlApi.h"

namespace kyx {

// The newest field textures after the physics stage.
struct FieldTextures {
  GLuint mask = 0;
  GLuint motion = 0;   // 0 when the effect has no motion field
  GLuint physics = 0;
  GLuint inertia = 0;  // 0 when the effect has no inertia pre-filter
  GLuint reveal = 0;   // 0 until a reveal history exists
};

// Effect memory as the main program reads it. The switches say what the
// effect has; a texture of 0 is not bound this frame.
struct MemoryTextures {
  bool hasHistory = false;
  bool hasState = false;
  bool hasPre = false;
  GLuint echo[4] = {0, 0, 0, 0};  // echo frames 0 (newest) … 3
  float echoAge[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int echoCount = 0;
  GLuint state = 0;
  float stateTexel[2] = {0.0f, 0.0f};
  float stateDt = 1.0f / 60.0f;
  GLuint pre = 0;
  float preTexel[2] = {0.0f, 0.0f};
};

}  // namespace kyx
