// Stage "state": the effect's fxState run one or more times per frame on a
// float target pair, each pass reading the result of the one before.
#include "memory/EffectMemoryStage.h"

#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"
#include "memory/MemorySizes.h"

namespace kyx {
namespace {

// The && stops at the first failed Initialise and returns false. The caller then releases the pair
// and zeroes the size.
bool RemakeStatePair(TargetPair& pair, Size2 size) {
  pair.Release();
  return pair.target[0].Initialise(size.width, size.height, GL_RGBA16F) &&
         pair.target[1].Initialise(size.width, size.height, GL_RGBA16F);
}

}  // namespace

void EffectMemoryStage::RunState(const FrameContext& f, const MemoryPassInputs& inputs) {
  StateMemory& state = state_;
  const Size2 size = BudgetedSize(f.viewport[2], f.viewport[3], state.scale);
  bool reset = false;
  // The pair is remade when the budgeted size changes or the first target is gone. Freshly made
  // targets force a reset, so they are cleared before any pass samples them.
  if (size != state.size || !state.T.target[0].Exists()) {
    if (RemakeStatePair(state.T, size)) {
      state.size = size;
      reset = true;
    } else {
      state.T.Release();
      state.size = {};
    }
  }

  const double now = f.hostTime;
  // A clock gap also resets. The reset step is a fixed 1/60 s because there is no usable previous
  // time to measure from.
  if (StateResetDue(state.clock, now)) reset = true;
  if (reset) {
    state.dt = 1.0f / 60.0f;
    if (state.size.width > 0) {
      ClearTarget(state.T.target[0]);
      ClearTarget(state.T.target[1]);
    }
  } else {
    state.dt = StateStepFor(state.clock, now);
  }
  // The clock advances even when no pass runs below, so the next frame measures its gap from this
  // frame.
  state.clock = now;
  if (state.size.width <= 0 || state.passes < 1) return;

  const PreMemory& pre = pre_;
  // Pre is bound only when the pre stage is enabled and holds a target of nonzero width.
  const bool withPre = pre.enabled && pre.size.width > 0;
  ffglex::FFGLShader& program = state.program;
  for (int iteration = 0; iteration < state.passes; ++iteration) {
    // Each pass draws into the pair's other target while sampling Newest, and Flip then swaps
    // them. So pass i+1 reads what pass i wrote.
    ScopedPassTarget target(f, state.T.Other());
    ffglex::ScopedShaderBinding binding(program.GetGLID());
    program.SetInt("stateIter", iteration);
    SendPassInputs(program, f, inputs, static_cast<float>(f.viewport[2]), static_cast<float>(f.viewport[3]));
    BindUnit(program, "stateTex", units::kState, state.T.Newest().GetTextureId());
    program.Set("stateTexel", 1.0f / static_cast<float>(state.size.width),
                1.0f / static_cast<float>(state.size.height));
    program.Set("stateDt", state.dt);
    if (withPre) {
      BindUnit(program, "preTex", units::kPre, pre.target.GetTextureId());
      program.Set("preTexel", 1.0f / static_cast<float>(pre.size.width), 1.0f / static_cast<float>(pre.size.height));
    }
    f.quad->Draw();
    if (withPre) UnbindUnit(units::kPre);
    // Units are released every iteration, before Flip, so the next pass binds its own newest
    // target afresh.
    UnbindUnit(units::kState);
    UnbindPassInputs(inputs);
    state.T.Flip();
  }
}

}  // namespace kyx
