// Effect memory offered to every effect: echo history, a smaller pre-pass and
// state passes, each switched on by the effect's constructor. The pre-pass
// and state programs see the frame input, the fields and the effect's
// uniforms; the main program reads all three memories.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/EffectUniforms.h"
#include "core/FrameContext.h"
#include "core/StageOutputs.h"
#include "memory/EffectMemory.h"

namespace kyx {

// What the pre-pass and state programs read besides their own memory.
struct MemoryPassInputs {
  GLuint frameInput = 0;
  FieldTextures fields;
  EffectUniforms* uniforms = nullptr;
};

class EffectMemoryStage {
 public:
  // Settings, fixed in the effect's constructor.
  void EnableState(float scale, int passes);
  void EnableHistory(int count, float scale, float interval);
  void EnablePre(float scale, double pixelBudget, Size2 fixedSize);
  // The assembled fragment texts of the pre-pass and state programs.
  void SetPreText(std::string text) { pre_.text = std::move(text); }
  void SetStateText(std::string text) { state_.text = std::move(text); }

  bool HasHistory() const { return history_.count > 0; }
  bool HasPre() const { return pre_.enabled; }
  bool HasState() const { return state_.enabled; }

  // Compiles the programs the effect uses; `preamble` opens the effect's texts.
  bool Init(std::string_view preamble);
  void Release();

  void RunHistory(const FrameContext& frame, GLuint frameInput);
  void RunPre(const FrameContext& frame, const MemoryPassInputs& inputs);
  void RunState(const FrameContext& frame, const MemoryPassInputs& inputs);

  // The memories as the main program reads them this frame.
  MemoryTextures Textures(const FrameContext& frame) const;

  const HistoryMemory& History() const { return history_; }
  const PreMemory& Pre() const { return pre_; }
  const StateMemory& State() const { return state_; }

 private:
  void SendPassInputs(ffglex::FFGLShader& program, const FrameContext& frame, const MemoryPassInputs& inputs,
                      float resolutionWidth, float resolutionHeight) const;
  void UnbindPassInputs(const MemoryPassInputs& inputs) const;

  HistoryMemory history_;
  PreMemory pre_;
  StateMemory state_;
};

}  // namespace kyx
