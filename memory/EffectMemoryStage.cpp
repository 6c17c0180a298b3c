// The memory stage's settings and lifecycle, and what its passes and the main
// program read.
#include "memory/EffectMemoryStage.h"

#include <algorithm>

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "core/TextureUnits.h"
#include "memory/MemorySizes.h"

namespace kyx {

// This only records settings. Init compiles the state program only when `enabled` is already set,
// so this must come before Init.
void EffectMemoryStage::EnableState(float scale, int passes) {
  state_.enabled = true;
  state_.scale = scale;
  state_.passes = passes;
}

void EffectMemoryStage::EnableHistory(int count, float scale, float interval) {
  // Counts outside 0..4 are clamped to the four frames H holds, and 0 leaves history off.
  history_.count = std::clamp(count, 0, 4);
  history_.scale = scale;
  history_.interval = interval;
}

void EffectMemoryStage::EnablePre(float scale, double pixelBudget, Size2 fixedSize) {
  pre_.enabled = true;
  pre_.scale = scale;
  pre_.pixelBudget = pixelBudget;
  pre_.fixedSize = fixedSize;
}

// Each memory's program is compiled only when that memory is on. The && stops at the first failed
// compile, and the programs after it are left uncompiled.
bool EffectMemoryStage::Init(std::string_view preamble) {
  return (!state_.enabled || CompileEffectProgram(state_.program, preamble, state_.text)) &&
         (!pre_.enabled || CompileEffectProgram(pre_.program, preamble, pre_.text)) &&
         (history_.count <= 0 || CompileFrameworkProgram(history_.copyProgram, "copy.glsl"));
}

// Sizes and clocks are reset along with the GL objects. The zero sizes differ from any budgeted
// size, so the next runs remake their targets.
void EffectMemoryStage::Release() {
  state_.program.FreeGLResources();
  history_.copyProgram.FreeGLResources();
  for (auto& frame : history_.H) frame.Release();
  history_.writeIndex = 0;
  history_.size = {};
  history_.lastCapture = -1.0;
  state_.T.Release();
  state_.clock = -1.0;
  state_.size = {};
  pre_.program.FreeGLResources();
  pre_.target.Release();
  pre_.size = {};
}

// The has* flags follow the settings, but a memory's textures and texel sizes are filled in only
// once its targets have a width. Before that they keep MemoryTextures' defaults.
MemoryTextures EffectMemoryStage::Textures(const FrameContext& f) const {
  MemoryTextures memory;
  memory.hasHistory = history_.count > 0;
  memory.hasState = state_.enabled;
  memory.hasPre = pre_.enabled;
  if (memory.hasHistory && history_.size.width > 0) {
    for (int i = 0; i < 4; ++i) {
      const int j = EchoFrameIndex(history_.writeIndex, i, history_.count);
      memory.echo[i] = history_.H[j].GetTextureId();
      // Age is the time since that ring slot was captured, clamped to zero when the host clock
      // reads earlier than the capture.
      const double age = f.hostTime - history_.captureTimes[j];
      memory.echoAge[i] = age > 0.0 ? static_cast<float>(age) : 0.0f;
    }
    memory.echoCount = history_.count;
  }
  if (memory.hasState && state_.size.width > 0) {
    // The main program reads the newest target of the state pair.
    memory.state = state_.T.Newest().GetTextureId();
    memory.stateTexel[0] = 1.0f / static_cast<float>(state_.size.width);
    memory.stateTexel[1] = 1.0f / static_cast<float>(state_.size.height);
    memory.stateDt = state_.dt;
  }
  if (memory.hasPre && pre_.size.width > 0) {
    memory.pre = pre_.target.GetTextureId();
    memory.preTexel[0] = 1.0f / static_cast<float>(pre_.size.width);
    memory.preTexel[1] = 1.0f / static_cast<float>(pre_.size.height);
  }
  return memory;
}

// Binds the frame input, the mask field, the physics field and, when present, the motion field to
// fixed units. It also sends the uniforms that the pre-pass and state programs share.
void EffectMemoryStage::SendPassInputs(ffglex::FFGLShader& program, const FrameContext& f,
                                       const MemoryPassInputs& in, float resolutionWidth,
                                       float resolutionHeight) const {
  in.uniforms->Send(program);
  program.Set("resolution", resolutionWidth, resolutionHeight);
  BindUnit(program, "inputTexture", units::kInput, in.frameInput);
  program.Set("maxUV", f.input.maxUV[0], f.input.maxUV[1]);
  BindUnit(program, "maskField", units::kMaskField, in.fields.mask);
  program.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
  // The bar count moves on only in the main pass, later this frame.
  program.Set("beatClock", f.beatClockBefore);
  if (in.fields.motion) BindUnit(program, "motionField", units::kMotionField, in.fields.motion);
  BindUnit(program, "physField", units::kPhysField, in.fields.physics);
}

// Unbinds in the reverse of SendPassInputs' order, and skips the motion unit exactly when
// SendPassInputs skipped it.
void EffectMemoryStage::UnbindPassInputs(const MemoryPassInputs& in) const {
  UnbindUnit(units::kPhysField);
  if (in.fields.motion) UnbindUnit(units::kMotionField);
  UnbindUnit(units::kMaskField);
  UnbindUnit(units::kInput);
}

}  // namespace kyx
