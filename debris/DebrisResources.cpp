/*
 * Creates and frees the debris programs and GPU targets. CompileDebrisPrograms builds every
 * program with the DebrisFrame block text and binds each block to one binding point.
 * MakeDebrisTargets recreates the state copies, atlases, piece table and frame buffer.
 * MakeReachLists builds the two tile lists and the framebuffer that draws both. Each maker
 * releases first, so a retry after a failure starts from nothing.
 */
#include "debris/DebrisResources.h"

#include <string>

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "debris/DebrisFrameBlock.h"
#include "debris/DebrisPrograms.h"

namespace kyx {

bool CompileDebrisPrograms(DebrisState& debris, const DebrisSetup& setup) {
  // One copy of the shared defines serves the simulation, atlas, reach and pieces programs; the
  // composite builds its own per shape.
  const std::string defines = DebrisProgramDefines();
  bool ok = CompileFrameworkProgram(debris.simulationProgram, setup.simulationFile, defines.c_str());
  // This stops at the first shape that fails; ok then skips every later compile.
  for (int shape = 0; ok && shape < kDebrisShapes; ++shape)
    ok = CompileFrameworkProgram(debris.renderPrograms[shape], setup.renderFile, DebrisCompositeDefines(shape).c_str());
  ok = ok && CompileFrameworkProgram(debris.atlasProgram, setup.atlasFile, defines.c_str()) &&
       CompileFrameworkProgram(debris.reachProgram, setup.reachFile, defines.c_str()) &&
       CompileFrameworkProgram(debris.piecesProgram, setup.piecesFile, defines.c_str());
  if (!ok) {
    FreeDebrisPrograms(debris);
    return false;
  }
  // This runs only after every compile succeeds, so each program reads the block at
  // kDebrisFrameBinding, where RenderDebris binds the uploaded buffer.
  BindUniformBlock(debris.simulationProgram, kDebrisFrameBlockName, kDebrisFrameBinding);
  for (const auto& program : debris.renderPrograms) BindUniformBlock(program, kDebrisFrameBlockName, kDebrisFrameBinding);
  BindUniformBlock(debris.atlasProgram, kDebrisFrameBlockName, kDebrisFrameBinding);
  BindUniformBlock(debris.reachProgram, kDebrisFrameBlockName, kDebrisFrameBinding);
  BindUniformBlock(debris.piecesProgram, kDebrisFrameBlockName, kDebrisFrameBinding);
  return true;
}

void FreeDebrisPrograms(DebrisState& debris) {
  debris.simulationProgram.FreeGLResources();
  for (auto& program : debris.renderPrograms) program.FreeGLResources();
  debris.atlasProgram.FreeGLResources();
  debris.reachProgram.FreeGLResources();
  debris.piecesProgram.FreeGLResources();
}

bool MakeDebrisTargets(DebrisState& debris, int atlasWidth) {
  ReleaseDebrisTargets(debris);
  for (auto& copy : debris.debrisState)
    for (auto& plane : copy)
      if (!plane.Initialise(kDebrisPieces, 1, GL_RGBA32F)) return false;
  for (auto& atlas : debris.debrisAtlas)
    if (!atlas.Initialise(atlasWidth, kDebrisAtlasHeight, GL_RGBA8)) return false;
  if (!debris.pieceTable.Initialise(kDebrisPieces, kDebrisPieceRows, GL_RGBA32F)) return false;
  if (!debris.frameBlock.Initialise(sizeof(DebrisFrameBlock))) return false;
  // The piece table and frame block are not cleared: each frame writes them before any pass reads
  // them.
  SavedViewport viewport;
  for (const auto& copy : debris.debrisState)
    for (const auto& plane : copy) ClearTarget(plane);
  for (const auto& atlas : debris.debrisAtlas) ClearTarget(atlas);
  return true;
}

bool MakeReachLists(DebrisState& debris, int tilesWide, int tilesHigh) {
  ReleaseReachLists(debris);
  // The && chain stops at the first failure; the release below then frees whatever part was made.
  if (debris.reachList.Initialise(tilesWide, tilesHigh, GL_RGBA32F) &&
      debris.shadowList.Initialise(tilesWide, tilesHigh, GL_RGBA32F) &&
      debris.reachLists.Attach(debris.reachList, debris.shadowList))
    return true;
  ReleaseReachLists(debris);
  return false;
}

void ReleaseReachLists(DebrisState& debris) {
  debris.reachLists.Release();
  debris.reachList.Release();
  debris.shadowList.Release();
}

void ReleaseDebrisTargets(DebrisState& debris) {
  for (auto& copy : debris.debrisState)
    for (auto& plane : copy) plane.Release();
  debris.debrisAtlas[0].Release();
  debris.debrisAtlas[1].Release();
  // This also frees the reach lists, so after a rebuild the next frame remakes them at its own
  // tile size.
  ReleaseReachLists(debris);
  debris.pieceTable.Release();
  debris.frameBlock.Release();
}

}  // namespace kyx
