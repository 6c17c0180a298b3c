// The debris lifecycle of an effect object: programs and targets made on the
// first debris frame, the per-frame set-up of a debris frame, and release.
#include <cmath>

#include "debris/DebrisPasses.h"
#include "framework/FXBase.h"
#include "core/PassHelpers.h"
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
}

// Makes all ten targets anew and clears them, so every piece starts dead.
// Whatever a failed attempt made is released again by the next attempt.
bool MakeTargets(DebrisState& debris) {
  ReleaseTargets(debris);
  for (auto& copy : debris.debrisState)
    for (auto& plane : copy)
      if (!plane.Initialise(kDebrisPieces, 1, GL_RGBA32F)) return false;
  for (auto& atlas : debris.debrisAtlas)
    if (!atlas.Initialise(debris.seams.atlasWidth, kDebrisAtlasHeight, GL_RGBA8)) return false;
  SavedViewport viewport;
  for (const auto& copy : debris.debrisState)
    for (const auto& plane : copy) ClearTarget(plane);
  for (const auto& atlas : debris.debrisAtlas) ClearTarget(atlas);
  return true;
}

}  // namespace

bool FXBase::EnsureDebris(int width, int height) {
  DebrisState& debris = fx_.debris;
  if (width <= 0 || height <= 0) return false;
  if (!debris.ProgramsReady()) {
    if (debris.failed) return false;
    bool ok = CompileFramework(debris.simulationProgram, debris.seams.simulationFile);
    for (int shape = 0; ok && shape < kDebrisShapes; ++shape)
      ok = CompileFramework(debris.renderPrograms[shape], debris.seams.renderFile, kDebrisShapeDefines[shape]);
    ok = ok && CompileFramework(debris.atlasProgram, debris.seams.atlasFile) &&
         CompileFramework(debris.reachProgram, debris.seams.reachFile);
    if (!ok) {
      FreePrograms(debris);
      debris.failed = true;
      return false;
    }
  }
  if (!AcquireShared(debris.debrisTarget, width, height)) return false;
  const bool targetsExist = debris.TargetsExist();
  if (targetsExist && debris.size == Size2{width, height}) return true;
  // The state and the atlases do not depend on the render size: a size change
  // only moves debrisTarget.
  if (!targetsExist && !MakeTargets(debris)) return false;
  debris.size = {width, height};
  return true;
}

void FXBase::RenderDebris(FrameValues& f) {
  DebrisState& debris = fx_.debris;
  DebrisFrame frame;
  frame.aspect = debris.size.height < 1
                     ? 1.7778f
                     : static_cast<float>(debris.size.width) / static_cast<float>(debris.size.height);
  frame.inertia = ParamValue("Inertia", 1.0f);
  frame.dt = fx_.frameStep;
  // Only finite steps move the clock, so it stays a number for the instance's life.
  if (std::isfinite(frame.dt)) debris.debrisTime = std::fmod(debris.debrisTime + frame.dt, 4096.0f);
  frame.time = debris.debrisTime;
  ++debris.debrisFrame;
  frame.seed = static_cast<float>(debris.debrisFrame % 9973u) * 0.61803f + 1.0f;
  frame.material = &kDebrisMaterials[SelectDebrisMaterialRow(ParamValue("Material", 0.0f), fx_.autoMaterial)];
  frame.amount = ParamValue("Debris", 0.0f);
  frame.collide = ParamValue("Collide", 1.0f) * frame.material->collideScale;
  frame.ground = ParamValue("Ground", 1.0f);
  frame.physicsField = fx_.physics.P.Newest().GetTextureId();
  frame.maskField = fx_.mask.F.Newest().GetTextureId();
  frame.useMotion = fx_.motion;
  frame.motionField = fx_.motion ? fx_.motionField.M.Newest().GetTextureId() : frame.maskField;

  BeginPassDetail(kDetailSimulation);
  RunDebrisSimulation(debris, frame, Quad());
  BeginPassDetail(kDetailAtlas);
  CaptureDebrisAtlas(debris, frame, Quad());
  EndPassDetail();
  debris.debrisIndex ^= 1;

  // Without a reach list the composite visits every piece: same picture, slower.
  const int tilesWide = (f.viewport[2] + kDebrisReachTile - 1) / kDebrisReachTile;
  const int tilesHigh = (f.viewport[3] + kDebrisReachTile - 1) / kDebrisReachTile;
  ffglex::FFGLFBO& reach = debris.reachList;
  if (reach.Exists() && (reach.GetWidth() != tilesWide || reach.GetHeight() != tilesHigh)) reach.Release();
  if (!reach.Exists() && debris.seams.useReachList) reach.Initialise(tilesWide, tilesHigh, GL_RGBA32F);
  frame.viewWidth = static_cast<float>(f.viewport[2]);
  frame.viewHeight = static_cast<float>(f.viewport[3]);
  if (reach.Exists()) {
    BeginPassDetail(kDetailReachList);
    ListDebrisReach(debris, frame, Quad());
  }

  // The passes' scoped bindings have rebound the host framebuffer.
  glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
  BeginPassDetail(kDetailComposite);
  DrawDebrisComposite(debris, frame, Quad());
  EndPassDetail();
}

void FXBase::ReleaseDebris() {
  DebrisState& debris = fx_.debris;
  FreePrograms(debris);
  ReleaseShared(debris.debrisTarget);
  ReleaseTargets(debris);
  debris.size = {};
  // The next debris frame starts from cleared state: the clocks start over with it.
  debris.debrisTime = 0.0f;
  debris.debrisFrame = 0;
  debris.debrisIndex = 0;
}

}  // namespace kyx
