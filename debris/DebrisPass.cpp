#include "framework/FXBase.h"
#include "framework/PassHelpers.h"

namespace kyx {

bool FXBase::EnsureDebris(int, int) { return false; }
void FXBase::RenderDebris(FrameValues&) {}

void FXBase::ReleaseDebris() {
  DebrisState& debris = fx_.debris;
  debris.simulationProgram.FreeGLResources();
  debris.renderProgram.FreeGLResources();
  debris.atlasProgram.FreeGLResources();
  ReleaseShared(debris.debrisTarget);
  for (auto& copy : debris.debrisState)
    for (auto& plane : copy) plane.Release();
  debris.debrisAtlas[0].Release();
  debris.debrisAtlas[1].Release();
  debris.size = {};
}

}  // namespace kyx
