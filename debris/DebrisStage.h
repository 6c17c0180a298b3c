// The debris stage of an effect object: programs and targets made on the
// first debris frame, the per-frame set-up of a debris frame, and release.
#pragma once

#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "core/StageOutputs.h"
#include "debris/DebrisResources.h"
#include "debris/DebrisState.h"

namespace kyx {

class DebrisStage {
 public:
  void Configure(const DebrisSetup& setup) { setup_ = setup; }
  // The stage's Ensure: programs on first use, the pooled target at `size`
  // and the state and atlases once; false when any is missing.
  bool EnsureDebris(Size2 size);
  // The target the main pass draws into; valid after a successful EnsureDebris.
  ffglex::FFGLFBO* Target() const { return state_.debrisTarget.Target(); }
  // The stage's Run: simulates, captures and composites into the host
  // framebuffer at the host viewport.
  void RenderDebris(const FrameContext& frame, const FieldTextures& fields);
  void Release();

  const DebrisState& State() const { return state_; }

 private:
  DebrisSetup setup_;
  DebrisState state_;
};

}  // namespace kyx
