// Stage "hist": copies of the frame input kept for the effect as echo frames.
#include "memory/EffectMemoryStage.h"

#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"
#include "memory/MemorySizes.h"

namespace kyx {
namespace {

// Remakes the first `count` history frames at `size`, stopping at the first
// that cannot be made; true when all were made.
bool RemakeHistoryFrames(HistoryMemory& history, Size2 size) {
  for (auto& frame : history.H) frame.Release();
  for (int i = 0; i < history.count; ++i)
    if (!history.H[i].Initialise(size.width, size.height, GL_RGBA8)) return false;
  return true;
}

}  // namespace

void EffectMemoryStage::RunHistory(const FrameContext& f, GLuint frameInput) {
  HistoryMemory& history = history_;
  const Size2 size = BudgetedSize(f.viewport[2], f.viewport[3], history.scale);
  bool refill = false;
  if (size != history.size || !history.H[0].Exists()) {
    history.size = RemakeHistoryFrames(history, size) ? size : Size2{};
    refill = true;
  }

  const double now = f.hostTime;
  if (HistoryRefillDue(history.lastCapture, now)) refill = true;
  const float interval = CaptureInterval(f.params.hasDelay ? &f.params.delay : nullptr, history.interval);

  if (history.size.width <= 0) {
    // The capture clock runs on while the frames are missing.
    history.lastCapture = now;
    return;
  }
  if (!refill && now - history.lastCapture < interval) return;

  {
    ffglex::ScopedShaderBinding program(history.copyProgram.GetGLID());
    BindUnit(history.copyProgram, "inputTexture", units::Pass(0), frameInput);
    history.copyProgram.Set("maxUV", f.input.maxUV[0], f.input.maxUV[1]);
    const int first = refill ? 0 : history.writeIndex;
    const int last = refill ? history.count - 1 : history.writeIndex;
    for (int i = first; i <= last; ++i) {
      ScopedPassTarget target(f, history.H[i]);
      f.quad->Draw();
      history.captureTimes[i] = now;
    }
    history.writeIndex = refill ? 0 : (history.writeIndex + 1) % history.count;
    UnbindUnits(1);
  }
  history.lastCapture = now;
}

}  // namespace kyx
