// The debris pieces' GPU state and programs, kept per effect object.
#pragma once

#include <cstdint>

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "framework/FrameSizes.h"
#include "framework/RenderTargetPool.h"

namespace kyx {

constexpr int kDebrisPieces = 96;

struct DebrisState {
  ffglex::FFGLShader simulationProgram;
  ffglex::FFGLShader renderProgram;
  ffglex::FFGLShader atlasProgram;
  SharedTarget debrisTarget;
  ffglex::FFGLFBO debrisState[2][4];  // [copy][plane s0..s3], 96 × 1 RGBA32F
  ffglex::FFGLFBO debrisAtlas[2];     // 384 × 256 RGBA8
  float debrisTime = 0.0f;
  int debrisIndex = 0;
  Size2 size;                         // size of the last successful EnsureDebris
  std::uint32_t debrisFrame = 0;
  bool failed = false;
};

}  // namespace kyx
