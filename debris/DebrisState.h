// The debris pieces' GPU state and programs, kept by the debris stage.
#pragma once

#include <cstdint>

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "core/DualTarget.h"
#include "core/FrameSizes.h"
#include "core/RenderTargetPool.h"
#include "core/UniformBuffer.h"
#include "debris/DebrisMaterials.h"

namespace kyx {

constexpr int kDebrisPieces = 96;
constexpr int kDebrisPlanes = 4;
constexpr int kDebrisAtlasWidth = 384;  // 12 × 8 tiles of 32 × 32 texels
constexpr int kDebrisAtlasHeight = 256;
constexpr int kDebrisReachTile = 16;  // pixels a side of a reach-list tile
constexpr int kDebrisPieceRows = 9;  // vec4 rows of the piece table (debris_pieces.glsl)

struct DebrisState {
  ffglex::FFGLShader simulationProgram;
  // The composite, one program per piece shape.
  ffglex::FFGLShader renderPrograms[kDebrisShapes];
  ffglex::FFGLShader atlasProgram;
  // Lists, per 16 × 16 pixel tile of the composite, the pieces that can reach
  // it and, apart, those whose floor shadow is not 0 in it, so the composite's
  // loops skip the rest without touching their state.
  ffglex::FFGLShader reachProgram;
  ffglex::FFGLFBO reachList;   // RGBA32F, one texel per tile of the host viewport
  ffglex::FFGLFBO shadowList;  // the same for the floor shadow
  DualTarget reachLists;       // draws both lists at once
  // What the composite and the reach list need of each piece that does not
  // depend on the pixel, worked out once a frame from the current copies.
  ffglex::FFGLShader piecesProgram;
  ffglex::FFGLFBO pieceTable;  // kDebrisPieces × kDebrisPieceRows RGBA32F
  SharedTarget debrisTarget;
  ffglex::FFGLFBO debrisState[2][kDebrisPlanes];  // [copy][plane s0..s3], 96 × 1 RGBA32F
  ffglex::FFGLFBO debrisAtlas[2];                 // 384 × 256 RGBA8
  UniformBuffer frameBlock;                       // the DebrisFrame block all four programs read
  float debrisTime = 0.0f;
  int debrisIndex = 0;
  Size2 size;                         // size of the last successful Ensure
  std::uint32_t debrisFrame = 0;
  bool failed = false;

  bool ReachListsExist() const { return reachList.Exists() && shadowList.Exists() && reachLists.Exists(); }
  bool ProgramsReady() const {
    for (const auto& program : renderPrograms)
      if (!program.IsReady()) return false;
    return simulationProgram.IsReady() && atlasProgram.IsReady() && reachProgram.IsReady() &&
           piecesProgram.IsReady();
  }
  // The state textures count as present only when all eleven targets and the block exist.
  bool TargetsExist() const {
    if (!frameBlock.Exists()) return false;
    for (const auto& copy : debrisState)
      for (const auto& plane : copy)
        if (!plane.Exists()) return false;
    return debrisAtlas[0].Exists() && debrisAtlas[1].Exists() && pieceTable.Exists();
  }
};

}  // namespace kyx
