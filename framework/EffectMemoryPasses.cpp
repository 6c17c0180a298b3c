#include "framework/FXBase.h"
#include "framework/PassHelpers.h"

namespace kyx {

void FXBase::RunHistoryStage(FrameValues&) {}
void FXBase::RunPreStage(FrameValues&) {}
void FXBase::RunStateStage(FrameValues&) {}
void FXBase::BindMemoryForMain(FrameValues&) {}
void FXBase::UnbindMemoryForMain() {}

void FXBase::ReleaseMemory() {
  EffectMemory& memory = fx_.memory;
  memory.state.program.FreeGLResources();
  memory.history.copyProgram.FreeGLResources();
  for (auto& frame : memory.history.H) frame.Release();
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
