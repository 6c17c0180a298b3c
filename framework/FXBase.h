// The base of every KyxFX effect, the face the host sees: the common
// parameters, the lifecycle (Init, Render, Clean), the effect's hooks and
// memory settings. It owns the frame's stages; the frame pipeline runs them.
#pragma once

#include <string>

#include "ffgl/ffglqs/Plugin.h"
#include "framework/FrameContextMaker.h"
#include "framework/FramePipeline.h"
#include "framework/FrameStages.h"
#include "instrumentation/PerfLog.h"

namespace kyx {

// What Setup decided for the effect.
struct EffectFeatures {
  int autoMaterial = 0;
  bool brand = false;
  bool motion = false;
  bool reveal = false;
  bool genericInertia = false;
};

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

  const EffectFeatures& Features() const { return features_; }
  // The stages, for reading their state; a test may also configure them.
  const FrameStages& Stages() const { return stages_; }
  FrameStages& Stages() { return stages_; }

 protected:
  // Called last by an effect constructor: adds the common parameters and
  // assembles the program texts.
  void Setup(const std::string& shaderText, int make3D, int autoMaterial, int maskKind);

  // Effect memory; called from an effect constructor before Setup.
  void EnableState(float scale = 1.0f, int passes = 1);
  void EnableHistory(int count, float scale = 0.5f, float interval = 0.1f);
  void EnablePre(float scale = 0.5f, double pixelBudget = 1036800.0, int fixedWidth = 0,
                 int fixedHeight = 0);

 private:
  // The effect's side of the pipeline: its hooks, main program and uniforms.
  class Hooks final : public PipelineHooks {
   public:
    explicit Hooks(FXBase& fx) : fx_(fx) {}
    void BrandPrepare(GLuint mainProgram) override { fx_.BrandPrepare(mainProgram); }
    void PreDraw() override { fx_.PreDraw(); }
    void PostDraw() override { fx_.PostDraw(); }
    void BrandFinish() override { fx_.BrandFinish(); }
    void PostFields() override { fx_.PostFields(); }
    ffglex::FFGLShader& MainProgram() override { return fx_.MainShader(); }
    void Send(ffglex::FFGLShader& program) override {
      fx_.SendDefaultUniforms(program);
      fx_.SendParameterUniforms(program);
    }

   private:
    FXBase& fx_;
  };

  FieldFeatures FieldFeaturesOf() const { return {features_.motion, features_.genericInertia}; }

  EffectFeatures features_;
  int maxTextureSize_ = 0;  // of the context, read in Init; 0 before
  FrameParameterSet parameters_;
  FrameStages stages_;
  Hooks hooks_{*this};
  PerfLog perf_;
};

}  // namespace kyx
