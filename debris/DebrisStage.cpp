#include "debris/DebrisStage.h"

#include <cmath>

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "debris/DebrisFrameBlock.h"
#include "debris/DebrisPasses.h"
#include "debris/DebrisPrograms.h"
#include "instrumentation/PassDetail.h"

namespace kyx {

namespace {

void FreePrograms(DebrisState& debris) {
  debris.simulationProgram.FreeGLResources();
  for (auto& program : debris.renderPrograms) program.FreeGLResources();
  debris.atlasProgram.FreeGLResources();
  debris.reachProgram.FreeGLResources();
}

void ReleaseTargets(DebrisState& debris) {
  for (auto& copy : debris.debrisState)
    for (auto& plane : copy) plane.Release();
  debris.debrisAtlas[0].Release();
  debris.debrisAtlas[1].Release();
  debris.reachList.Release();
  debris.frameBlock.Release();
}

// Makes all ten targets anew and clears them, so every piece starts dead.
// Whatever a failed attempt made is released again by the next attempt.
bool MakeTargets(DebrisState& debris, int atlasWidth) {
  ReleaseTargets(debris);
  for (auto& copy : debris.debrisState)
    for (auto& plane : copy)
      if (!plane.Initialise(kDebrisPieces, 1, GL_RGBA32F)) return false;
  for (auto& atlas : debris.debrisAtlas)
    if (!atlas.Initialise(atlasWidth, kDebrisAtlasHeight, GL_RGBA8)) return false;
  if (!debris.frameBlock.Initialise(sizeof(DebrisFrameBlock))) return false;
  SavedViewport viewport;
  for (const auto& copy : debris.debrisState)
    for (const auto& plane : copy) ClearTarget(plane);
  for (const auto& atlas : debris.debrisAtlas) ClearTarget(atlas);
  return true;
}

}  // namespace

bool DebrisStage::EnsureDebris(Size2 size) {
  DebrisState& debris = state_;
  if (size.width <= 0 || size.height <= 0) return false;
  if (!debris.ProgramsReady()) {
    if (debris.failed) return false;
    const std::string defines = DebrisProgramDefines();
    bool ok = CompileFrameworkProgram(debris.simulationProgram, setup_.simulationFile, defines.c_str());
    for (int shape = 0; ok && shape < kDebrisShapes; ++shape)
      ok = CompileFrameworkProgram(debris.renderPrograms[shape], setup_.renderFile,
                                   DebrisCompositeDefines(shape).c_str());
    ok = ok && CompileFrameworkProgram(debris.atlasProgram, setup_.atlasFile, defines.c_str()) &&
         CompileFrameworkProgram(debris.reachProgram, setup_.reachFile, defines.c_str());
    if (ok) {
      BindUniformBlock(debris.simulationProgram, kDebrisFrameBlockName, kDebrisFrameBinding);
      for (const auto& program : debris.renderPrograms)
        BindUniformBlock(program, kDebrisFrameBlockName, kDebrisFrameBinding);
      BindUniformBlock(debris.atlasProgram, kDebrisFrameBlockName, kDebrisFrameBinding);
      BindUniformBlock(debris.reachProgram, kDebrisFrameBlockName, kDebrisFrameBinding);
    }
    if (!ok) {
      FreePrograms(debris);
      debris.failed = true;
      return false;
    }
  }
  if (!AcquireShared(debris.debrisTarget, size.width, size.height)) return false;
  const bool targetsExist = debris.TargetsExist();
  if (targetsExist && debris.size == size) return true;
  // The state and the atlases do not depend on the render size: a size change
  // only moves debrisTarget.
  if (!targetsExist && !MakeTargets(debris, setup_.atlasWidth)) return false;
  debris.size = size;
  return true;
}

void DebrisStage::RenderDebris(const FrameContext& f, const FieldTextures& fields) {
  DebrisState& debris = state_;
  const DebrisMaterial& material = DebrisMaterialRow(f.params.materialRow);

  // Without a reach list the composite visits every piece: same picture, slower.
  const int tilesWide = (f.viewport[2] + kDebrisReachTile - 1) / kDebrisReachTile;
  const int tilesHigh = (f.viewport[3] + kDebrisReachTile - 1) / kDebrisReachTile;
  ffglex::FFGLFBO& reach = debris.reachList;
  if (reach.Exists() && (reach.GetWidth() != tilesWide || reach.GetHeight() != tilesHigh)) reach.Release();
  if (!reach.Exists() && setup_.useReachList) reach.Initialise(tilesWide, tilesHigh, GL_RGBA32F);

  DebrisFrameBlock block{};
  block.material = material;
  block.aspect = debris.size.height < 1
                     ? 1.7778f
                     : static_cast<float>(debris.size.width) / static_cast<float>(debris.size.height);
  block.inertia = f.params.inertia;
  block.dt = f.frameStep;
  // Only finite steps move the clock, so it stays a number for the instance's life.
  if (std::isfinite(block.dt)) debris.debrisTime = std::fmod(debris.debrisTime + block.dt, 4096.0f);
  block.ptime = debris.debrisTime;
  ++debris.debrisFrame;
  block.seed = static_cast<float>(debris.debrisFrame % 9973u) * 0.61803f + 1.0f;
  block.amount = f.params.debris;
  block.mCollide = f.params.collide * material.collideScale;
  block.mFloor = f.params.ground;
  block.useMotion = fields.motion != 0 ? 1.0f : 0.0f;
  block.useReach = reach.Exists() ? 1.0f : 0.0f;
  block.viewSize[0] = static_cast<float>(f.viewport[2]);
  block.viewSize[1] = static_cast<float>(f.viewport[3]);
  debris.frameBlock.Upload(&block, sizeof block);
  ScopedUniformBlock frameValues(kDebrisFrameBinding, debris.frameBlock);

  DebrisFields inputs;
  inputs.physics = fields.physics;
  inputs.mask = fields.mask;
  inputs.motion = fields.motion != 0 ? fields.motion : fields.mask;

  BeginPassDetail(kDetailSimulation);
  RunDebrisSimulation(debris, inputs, f);
  BeginPassDetail(kDetailAtlas);
  CaptureDebrisAtlas(debris, f);
  EndPassDetail();
  debris.debrisIndex ^= 1;

  if (reach.Exists()) {
    BeginPassDetail(kDetailReachList);
    ListDebrisReach(debris, f);
  }

  BeginPassDetail(kDetailComposite);
  DrawDebrisComposite(debris, material.mShape, f);
  EndPassDetail();
}

void DebrisStage::Release() {
  DebrisState& debris = state_;
  FreePrograms(debris);
  ReleaseShared(debris.debrisTarget);
  ReleaseTargets(debris);
  debris.size = {};
  debris.failed = false;
  // The next debris frame starts from cleared state: the clocks start over with it.
  debris.debrisTime = 0.0f;
  debris.debrisFrame = 0;
  debris.debrisIndex = 0;
}

}  // namespace kyx
