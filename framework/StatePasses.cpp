// Stage "state": the effect's fxState run one or more times per frame on a
// float target pair, each pass reading the result of the one before.
#include "framework/FXBase.h"
#include "memory/MemorySizes.h"
#include "core/PassHelpers.h"

namespace kyx {
namespace {

// Drops the old pair, then makes both targets at `size` as 16-bit float RGBA; false when either
// fails, and the first one may then still exist, so the caller releases the pair again.
bool RemakeStatePair(TargetPair& pair, Size2 size) {
  pair.Release();
  return pair.target[0].Initialise(size.width, size.height, GL_RGBA16F) &&
         pair.target[1].Initialise(size.width, size.height, GL_RGBA16F);
}

}  // namespace

// Resizes the state pair to the budgeted size, decides whether the state restarts, then runs
// state.passes passes, each writing the target not read from.
void FXBase::RunStateStage(FrameValues& f) {
  StateMemory& state = fx_.memory.state;
  const Size2 size = BudgetedSize(f.viewport[2], f.viewport[3], state.scale);
  bool reset = false;
  // The pair is remade when the budgeted size changes or no pair exists yet, and a fresh pair
  // always restarts the state.
  if (size != state.size || !state.T.target[0].Exists()) {
    if (RemakeStatePair(state.T, size)) {
      state.size = size;
      reset = true;
    } else {
      // A failed pair leaves a zero size, so the width test below skips every pass, and the next
      // frame tries again because the first target no longer exists.
      state.T.Release();
      state.size = {};
    }
  }

  const double now = hostTime;
  if (StateResetDue(state.clock, now)) reset = true;
  // On a restart the step is a fixed 1/60 s, and the targets are cleared only when a pair exists.
  if (reset) {
    state.dt = 1.0f / 60.0f;
    if (state.size.width > 0) {
      ClearTarget(state.T.target[0]);
      ClearTarget(state.T.target[1]);
    }
  } else {
    state.dt = StateStepFor(state.clock, now);
  }
  // The clock is stamped every frame, even when no pass runs, so the next step is measured from
  // this frame.
  state.clock = now;
  if (state.size.width <= 0 || state.passes < 1) return;

  const PreMemory& pre = fx_.memory.pre;
  const bool withPre = pre.enabled && pre.size.width > 0;
  ffglex::FFGLShader& program = state.program;
  // All passes draw at the pair's size, not the host viewport's.
  glViewport(0, 0, state.size.width, state.size.height);
  for (int iteration = 0; iteration < state.passes; ++iteration) {
    // Each pass writes Other() while reading Newest(), and Flip() at the end of the pass makes
    // this output the input of the next pass.
    ffglex::ScopedFBOBinding target(state.T.Other().GetGLID());
    ffglex::ScopedShaderBinding binding(program.GetGLID());
    program.SetInt("stateIter", iteration);
    // The memory inputs get the host viewport size, not the state size.
    SendMemoryPassInputs(program, f, static_cast<float>(f.viewport[2]), static_cast<float>(f.viewport[3]));
    BindUnit(program, "stateTex", 8, state.T.Newest().GetTextureId());
    program.Set("stateTexel", 1.0f / static_cast<float>(state.size.width),
                1.0f / static_cast<float>(state.size.height));
    program.Set("stateDt", state.dt);
    if (withPre) {
      BindUnit(program, "preTex", 4, pre.target.GetTextureId());
      program.Set("preTexel", 1.0f / static_cast<float>(pre.size.width), 1.0f / static_cast<float>(pre.size.height));
    }
    Quad().Draw();
    if (withPre) UnbindUnit(4);
    UnbindUnit(8);
    UnbindMemoryPassInputs();
    state.T.Flip();
  }
}

}  // namespace kyx
