// Effect memory as the main program sees it, and its release in Clean.
#include "framework/FXBase.h"
#include "memory/MemorySizes.h"
#include "core/PassHelpers.h"

namespace kyx {
namespace {

// The four echo sampler names, bound to consecutive units from kFirstEchoUnit, so units 9 through
// 12.
constexpr const char* kEchoSamplers[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
constexpr GLuint kFirstEchoUnit = 9;

}  // namespace

// Each memory block binds only when that memory is on and has a nonzero width; UnbindMemoryForMain
// later frees the same units.
void FXBase::BindMemoryForMain(FrameValues&) {
  ffglex::FFGLShader& main = MainShader();
  const EffectMemory& memory = fx_.memory;

  const HistoryMemory& history = memory.history;
  if (history.count > 0 && history.size.width > 0) {
    float ages[4];
    for (int i = 0; i < 4; ++i) {
      // EchoFrameIndex maps slot i to a stored history frame, using the write index and the stored
      // count.
      const int j = EchoFrameIndex(history.writeIndex, i, history.count);
      BindUnit(main, kEchoSamplers[i], kFirstEchoUnit + static_cast<GLuint>(i), history.H[j].GetTextureId());
      const double age = hostTime - history.captureTimes[j];
      // The age is hostTime minus the frame's capture time, clamped at zero; for example, hostTime
      // 10.3 and capture 10.1 give 0.2, and a later capture gives 0.
      ages[i] = age > 0.0 ? static_cast<float>(age) : 0.0f;
    }
    main.Set("echoAge", ages[0], ages[1], ages[2], ages[3]);
    main.SetInt("echoCount", history.count);
  }

  const StateMemory& state = memory.state;
  if (state.enabled && state.size.width > 0) {
    BindUnit(main, "stateTex", 8, state.T.Newest().GetTextureId());
    // The texel size is the reciprocal of the state size; for example, a width of 480 gives 1/480.
    main.Set("stateTexel", 1.0f / static_cast<float>(state.size.width), 1.0f / static_cast<float>(state.size.height));
    main.Set("stateDt", state.dt);
  }

  const PreMemory& pre = memory.pre;
  if (pre.enabled && pre.size.width > 0) {
    BindUnit(main, "preTex", 4, pre.target.GetTextureId());
    main.Set("preTexel", 1.0f / static_cast<float>(pre.size.width), 1.0f / static_cast<float>(pre.size.height));
  }
}

void FXBase::UnbindMemoryForMain() {
  const EffectMemory& memory = fx_.memory;
  if (memory.pre.enabled) UnbindUnit(4);
  if (memory.state.enabled) UnbindUnit(8);
  // All four echo units, 9 to 12, are unbound whenever history is on, matching the bind loop.
  if (memory.history.count > 0)
    for (GLuint unit = kFirstEchoUnit; unit < kFirstEchoUnit + 4; ++unit) UnbindUnit(unit);
}

void FXBase::ReleaseMemory() {
  EffectMemory& memory = fx_.memory;
  memory.state.program.FreeGLResources();
  memory.history.copyProgram.FreeGLResources();
  for (auto& frame : memory.history.H) frame.Release();
  // Sizes are cleared and the write index reset, so a later setup finds no target and writes from
  // slot 0.
  memory.history.writeIndex = 0;
  memory.history.size = {};
  memory.history.lastCapture = -1.0;
  memory.state.T.Release();
  memory.state.clock = -1.0;
  memory.state.size = {};
  memory.pre.program.FreeGLResources();
  memory.pre.target.Release();
  memory.pre.size = {};
}

}  // namespace kyx
