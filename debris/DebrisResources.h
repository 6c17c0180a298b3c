// Making and releasing what the debris passes need: the programs (each
// pointed at the DebrisFrame block) and the state, atlas and block targets.
// The stage makes them on the first debris frame; a test rig makes its own.
#pragma once

#include "debris/DebrisState.h"

namespace kyx {

// Which programs the stage compiles, how wide it makes the atlas and whether
// the composite gets a reach list (without it the composite visits every
// piece: the same picture, slower).
struct DebrisSetup {
  const char* simulationFile = "debris_simulation.glsl";
  const char* renderFile = "debris_render.glsl";
  const char* atlasFile = "debris_atlas.glsl";
  const char* reachFile = "debris_reach.glsl";
  const char* piecesFile = "debris_pieces.glsl";
  int atlasWidth = kDebrisAtlasWidth;
  bool useReachList = true;
};

// Compiles every program of `setup`; on any failure frees what was made and
// returns false.
bool CompileDebrisPrograms(DebrisState& debris, const DebrisSetup& setup);
void FreeDebrisPrograms(DebrisState& debris);

// Makes the state copies, the atlases and the frame block anew and clears
// the targets, so every piece starts dead. Whatever a failed attempt made is
// released again by the next attempt.
bool MakeDebrisTargets(DebrisState& debris, int atlasWidth);
void ReleaseDebrisTargets(DebrisState& debris);

// Makes the two reach lists, `tilesWide` × `tilesHigh`, and the framebuffer
// that draws both; on failure releases them again and returns false.
bool MakeReachLists(DebrisState& debris, int tilesWide, int tilesHigh);
void ReleaseReachLists(DebrisState& debris);

}  // namespace kyx
