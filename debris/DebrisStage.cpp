#include "debris/DebrisStage.h"

#include <cmath>

#include "debris/DebrisFrameBlock.h"
#include "debris/DebrisPasses.h"
#include "debris/DebrisResources.h"
#include "instrumentation/PassDetail.h"

namespace kyx {

bool DebrisStage::EnsureDebris(Size2 size) {
  DebrisState& debris = state_;
  if (size.width <= 0 || size.height <= 0) return false;
  if (!debris.ProgramsReady()) {
    if (debris.failed) return false;
    if (!CompileDebrisPrograms(debris, setup_)) {
      debris.failed = true;
      return false;
    }
  }
  if (!AcquireShared(debris.debrisTarget, size.width, size.height)) return false;
  const bool targetsExist = debris.TargetsExist();
  if (targetsExist && debris.size == size) return true;
  // The state and the atlases do not depend on the render size: a size change
  // only moves debrisTarget.
  if (!targetsExist && !MakeDebrisTargets(debris, setup_.atlasWidth)) return false;
  debris.size = size;
  return true;
}

void DebrisStage::RenderDebris(const FrameContext& f, const FieldTextures& fields) {
  DebrisState& debris = state_;
  const DebrisMaterial& material = DebrisMaterialRow(f.params.materialRow);

  // Without a reach list the composite visits every piece: same picture, slower.
  const int tilesWide = (f.viewport[2] + kDebrisReachTile - 1) / kDebrisReachTile;
  const int tilesHigh = (f.viewport[3] + kDebrisReachTile - 1) / kDebrisReachTile;
  if (debris.reachList.Exists() &&
      (debris.reachList.GetWidth() != tilesWide || debris.reachList.GetHeight() != tilesHigh))
    ReleaseReachLists(debris);
  if (!debris.ReachListsExist() && setup_.useReachList) MakeReachLists(debris, tilesWide, tilesHigh);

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
  block.useReach = debris.ReachListsExist() ? 1.0f : 0.0f;
  block.viewSize[0] = static_cast<float>(f.viewport[2]);
  block.viewSize[1] = static_cast<float>(f.viewport[3]);
  debris.frameBlock.Upload(&block, sizeof block);
  ScopedUniformBlock frameValues(kDebrisFrameBinding, debris.frameBlock);

  DebrisFields inputs;
  inputs.effect = debris.debrisTarget.Target()->GetTextureId();
  inputs.physics = fields.physics;
  inputs.mask = fields.mask;
  inputs.motion = fields.motion != 0 ? fields.motion : fields.mask;

  BeginPassDetail(kDetailSimulation);
  RunDebrisSimulation(debris, inputs, f);
  BeginPassDetail(kDetailAtlas);
  CaptureDebrisAtlas(debris, inputs, f);
  EndPassDetail();
  debris.debrisIndex ^= 1;

  // The piece table is timed with the reach list, the first pass that reads it.
  BeginPassDetail(kDetailReachList);
  TabulateDebrisPieces(debris, f);
  if (debris.ReachListsExist()) ListDebrisReach(debris, f);

  BeginPassDetail(kDetailComposite);
  DrawDebrisComposite(debris, material.mShape, inputs, f);
  EndPassDetail();
}

void DebrisStage::Release() {
  DebrisState& debris = state_;
  FreeDebrisPrograms(debris);
  ReleaseShared(debris.debrisTarget);
  ReleaseDebrisTargets(debris);
  debris.size = {};
  debris.failed = false;
  // The next debris frame starts from cleared state: the clocks start over with it.
  debris.debrisTime = 0.0f;
  debris.debrisFrame = 0;
  debris.debrisIndex = 0;
}

}  // namespace kyx
