// The plugin class effects build on: a parameter list whose every entry is a
// float uniform, a main fragment program compiled at GL set-up, the screen
// quad, the frame clock, and the hooks Init, Update, Render and Clean.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGLPlugin.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "ffgl/ffglqs/Param.h"
#include "ffgl/ffglqs/FrameClock.h"

namespace ffglqs {

class Plugin : public CFFGLPlugin {
 public:
  Plugin() = default;
  ~Plugin() override = default;

  ffgl::FFResult InitGL(const ffgl::FFGLViewportStruct* viewport) override;
  ffgl::FFResult DeInitGL() override;
  ffgl::FFResult ProcessOpenGL(ffgl::ProcessOpenGLStruct* frame) override;

  std::size_t GetNumParams() const override { return params_.size(); }
  const Param* GetParamInfo(std::size_t index) const override {
    return index < params_.size() ? params_[index].get() : nullptr;
  }
  ffgl::FFResult SetFloatParameter(std::size_t index, float value) override;
  float GetFloatParameter(std::size_t index) const override;

  // Hooks, in this order of the virtual table.
  virtual ffgl::FFResult Init() { return ffgl::kSuccess; }
  virtual void Update() {}
  virtual ffgl::FFResult Render(ffgl::ProcessOpenGLStruct* frame) = 0;
  virtual void Clean() {}

  // Every parameter to its default, as at instantiation.
  void ResetParametersToDefaults();

  // The text that precedes an assembled fragment text: the fragment header and one
  // uniform declaration per parameter.
  std::string FragmentPreamble() const;
  // Sends the standard uniforms but resolution, and one uniform per parameter,
  // to a program compiled from FragmentPreamble().
  void SendDefaultUniforms(ffglex::FFGLShader& shader);
  void SendParameterUniforms(ffglex::FFGLShader& shader);

  ffglex::FFGLShader& MainShader() { return mainShader_; }
  // The effect's assembled fragment text, as InitGL compiles it after the preamble.
  const std::string& FragmentText() const { return fragmentText_; }
  const ffglex::FFGLScreenQuad& Quad() const { return quad_; }
  const kyx::FrameClock& Clock() const { return clock_; }

  // First parameter with exactly this name, or null.
  Param* FindParam(const char* name);
  const Param* FindParam(const char* name) const;

 protected:
  // The effect sends its main program's resolution itself, once it knows
  // the size it draws at; otherwise the main program gets the viewport's.
  void SendOwnResolution() { ownResolution_ = true; }
  void AddParam(std::shared_ptr<Param> param) { params_.push_back(std::move(param)); }
  void SetFragmentShader(std::string text) { fragmentText_ = std::move(text); }
  const std::vector<std::shared_ptr<Param>>& Params() const { return params_; }

 private:
  void SendMainUniforms();

  std::vector<std::shared_ptr<Param>> params_;
  std::string fragmentText_;
  ffglex::FFGLShader mainShader_;
  ffglex::FFGLScreenQuad quad_;
  kyx::FrameClock clock_;
  std::vector<GLint> mainParamLocations_;
  bool ownResolution_ = false;
};

// An effect takes exactly one input.
class Effect : public Plugin {
 public:
  Effect() {
    SetMinInputs(1);
    SetMaxInputs(1);
  }
};

}  // namespace ffglqs
