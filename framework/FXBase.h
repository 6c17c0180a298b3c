// The base of every KyxFX effect: the common parameters, the assembled
// programs, the analysis fields, effect memory, debris, render scale and
// instrumentation around the effect's own main program.
#pragma once

#include <string>

#include "debris/DebrisState.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffgl/ffglqs/Plugin.h"
#include "fields/FieldState.h"
#include "framework/EffectMemory.h"
#include "core/FrameSizes.h"
#include "framework/ScaledOutput.h"
#include "ffgl/ffglqs/FrameClock.h"
#include "core/BarCounter.h"
#include "instrumentation/PerfLog.h"

namespace kyx {

// Everything an effect object carries from frame to frame besides the plugin
// part; readable by tests through FXBase::Inspect().
struct FXMembers {
  int autoMaterial = 0;
  bool brand = false;
  bool motion = false;
  bool reveal = false;
  bool genericInertia = false;
  ScaledOutput scaled;
  EffectMemory memory;
  MotionFieldState motionField;
  PhysicsState physics;
  DebrisState debris;
  float frameStep = 1.0f / 60.0f;
  int maxTextureSize = 0;  // of the context, read in Init; 0 before
  StabState stab;
  RevealState revealField;
  MaskFieldState mask;
  BarCounter bars;
};

// Values computed once per Render call.
struct FrameValues {
  GLuint hostInput = 0;
  GLuint frameInput = 0;     // host input, or S[si] once the stab pass drew
  int allocatedWidth = 0, allocatedHeight = 0;
  float maxUV[2] = {1.0f, 1.0f};
  Size2 field;
  float fieldTexel[2] = {0.0f, 0.0f};
  GLint viewport[4] = {0, 0, 0, 0};
  float scale = 1.0f;
  RenderSize render;
  bool bigOutputs = false;
  float dtPrev = 1.0f / 60.0f;  // the frame step of the previous frame
  float aminBase = 0.0f;
  float maskMode = 0.0f;
  float lumaKey = 0.12f;
  float edgeSmooth = 0.8f;
  float inertia = 1.0f;
  bool revealWanted = false;
  bool person = true;  // Scope is "Person" (or the effect has no Scope)
};

enum class MainDestination { Direct, Scaled, Debris };

class FXBase : public ffglqs::Effect {
 public:
  FXBase();
  ~FXBase() override;

  ffgl::FFResult Init() override;
  ffgl::FFResult Render(ffgl::ProcessOpenGLStruct* frame) override;
  void Clean() override;

  virtual void PreDraw() {}
  virtual void PostDraw() {}
  virtual void PostFields() {}
  virtual void BrandPrepare(GLuint /*mainProgram*/) {}
  virtual void BrandFinish() {}

  const FXMembers& Inspect() const { return fx_; }

 protected:
  // Called last by an effect constructor: adds the common parameters and
  // assembles the program texts.
  void Setup(const std::string& shaderText, int make3D, int autoMaterial, int maskKind);

  // Effect memory; called from an effect constructor before Setup.
  void EnableState(float scale = 1.0f, int passes = 1);
  void EnableHistory(int count, float scale = 0.5f, float interval = 0.1f);
  void EnablePre(float scale = 0.5f, double pixelBudget = 1036800.0, int fixedWidth = 0,
                 int fixedHeight = 0);

  // The value of a parameter by name, or the fallback when the effect has none.
  float ParamValue(const char* name, float fallback) const;

 private:
  // Frame pipeline stages.
  bool EnsureFieldTargets(int width, int height);
  void RunStabStage(FrameValues& f);
  void RunRevealPass(FrameValues& f);
  void RunFieldPasses(FrameValues& f);
  void RunMotionPass(FrameValues& f);
  void RunPhysicsPasses(FrameValues& f);
  void RunInertiaPass(FrameValues& f);
  void RunHistoryStage(FrameValues& f);
  void RunPreStage(FrameValues& f);
  void RunStateStage(FrameValues& f);
  MainDestination ChooseMainDestination(FrameValues& f, ffglex::FFGLFBO** target);
  void DrawMainPass(FrameValues& f, MainDestination destination);
  void RunBlit(FrameValues& f);
  bool EnsureDebris(int width, int height);
  void RenderDebris(FrameValues& f);
  void ReleaseDebris();
  void ReleaseMemory();
  void BindMemoryForMain(FrameValues& f);
  void UnbindMemoryForMain();
  // The frame input, fields and standard uniforms of the pre-pass and state
  // programs; `resolution` becomes the given size.
  void SendMemoryPassInputs(ffglex::FFGLShader& program, const FrameValues& f, float resolutionWidth,
                            float resolutionHeight);
  void UnbindMemoryPassInputs();

  // `defines`, when given, goes right after the program's #version line.
  bool CompileFramework(ffglex::FFGLShader& shader, const char* fragmentFile, const char* defines = nullptr);
  bool CompileAssembled(ffglex::FFGLShader& shader, const std::string& text);

  FXMembers fx_;
  PerfLog perf_;
};

}  // namespace kyx
