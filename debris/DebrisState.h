// The debris pieces' GPU state and programs, kept by the debris stage.
#pragma once

#include <cstdint>

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameSizes.h"
#include "core/RenderTargetPool.h"

namespace kyx {

constexpr int kDebrisPieces = 96;
constexpr int kDebrisPlanes = 4;
constexpr int kDebrisAtlasWidth = 384;  // 12 × 8 tiles of 32 × 32 texels
constexpr int kDebrisAtlasHeight = 256;
constexpr int kDebrisReachTile = 16;  // pixels a side of a reach-list tile
constexpr int kDebrisShapes = 9;      // drawing styles of the materials, mShape 0..8

// The composite is compiled once per shape, with one of these after its #version line.
inline constexpr const char* kDebrisShapeDefines[kDebrisShapes] = {
    "#define FX_DEBRIS_SHAPE 0\n", "#define FX_DEBRIS_SHAPE 1\n", "#define FX_DEBRIS_SHAPE 2\n",
    "#define FX_DEBRIS_SHAPE 3\n", "#define FX_DEBRIS_SHAPE 4\n", "#define FX_DEBRIS_SHAPE 5\n",
    "#define FX_DEBRIS_SHAPE 6\n", "#define FX_DEBRIS_SHAPE 7\n", "#define FX_DEBRIS_SHAPE 8\n"};

struct DebrisState {
  ffglex::FFGLShader simulationProgram;
  // The composite, one program per piece shape.
  ffglex::FFGLShader renderPrograms[kDebrisShapes];
  ffglex::FFGLShader atlasProgram;
  // Lists, per 16 × 16 pixel tile of the composite, the pieces that can reach
  // it or whose floor shadow is not 0 in it, so the composite's loop skips the
  // rest without touching their state.
  ffglex::FFGLShader reachProgram;
  ffglex::FFGLFBO reachList;  // RGBA32F, one texel per tile of the host viewport
  SharedTarget debrisTarget;
  ffglex::FFGLFBO debrisState[2][kDebrisPlanes];  // [copy][plane s0..s3], 96 × 1 RGBA32F
  ffglex::FFGLFBO debrisAtlas[2];                 // 384 × 256 RGBA8
  float debrisTime = 0.0f;
  int debrisIndex = 0;
  Size2 size;                         // size of the last successful EnsureDebris
  std::uint32_t debrisFrame = 0;
  bool failed = false;

  bool ProgramsReady() const {
    for (const auto& program : renderPrograms)
      if (!program.IsReady()) return false;
    return simulationProgram.IsReady() && atlasProgram.IsReady() && reachProgram.IsReady();
  }
  // The state textures count as present only when all ten targets exist.
  bool TargetsExist() const {
    for (const auto& copy : debrisState)
      for (const auto& plane : copy)
        if (!plane.Exists()) return false;
    return debrisAtlas[0].Exists() && debrisAtlas[1].Exists();
  }
};

}  // namespace kyx
