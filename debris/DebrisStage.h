// The debris stage of an effect object: programs and targets made on the
// first debris frame, the per-frame set-up of a debris frame, and release.
#pragma once

#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "core/StageOutputs.h"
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
  int atlasWidth = kDebrisAtlasWidth;
  bool useReachList = true;
};

class DebrisStage {
 public:
  void Configure(const DebrisSetup& setup) { setup_ = setup; }
  // Programs on first use, the pooled target at `size` and the state and
  // atlases once; false when any is missing.
  bool EnsureDebris(Size2 size);
  // The target the main pass draws into; valid after a successful EnsureDebris.
  ffglex::FFGLFBO* Target() const { return state_.debrisTarget.Target(); }
  // Simulates, captures and composites into the host framebuffer at the host viewport.
  void RenderDebris(const FrameContext& frame, const FieldTextures& fields);
  void Release();

  const DebrisState& State() const { return state_; }

 private:
  DebrisSetup setup_;
  DebrisState state_;
};

}  // namespace kyx
