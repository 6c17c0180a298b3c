/*
 * Drives an effect's GL life. InitGL compiles the main program from the preamble plus the effect's
 * text, makes the quad, runs Init and caches one uniform location per parameter. If any step
 * fails, DeInitGL undoes all of it. ProcessOpenGL advances the clock, binds the main program,
 * sends its uniforms and then calls Update and Render.
 */
#include "ffgl/ffglqs/Plugin.h"

#include <cmath>
#include <cstring>

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "shaders/ShaderResources.h"

namespace ffglqs {

ffgl::FFResult Plugin::InitGL(const ffgl::FFGLViewportStruct* viewport) {
  if (!viewport) return ffgl::kFail;
  std::string fragment = FragmentPreamble();
  fragment += fragmentText_;
  // The || chain stops at the first failure, so Init runs only once the shader and quad are ready.
  if (!mainShader_.Compile(kyx::ShaderSource("sdk_effect_vertex.glsl"), fragment) || !quad_.Initialise() ||
      Init() != ffgl::kSuccess) {
    DeInitGL();
    return ffgl::kFail;
  }
  mainParamLocations_.clear();
  // Locations line up with params_ by index, and SendMainUniforms relies on that order.
  for (const auto& param : params_)
    mainParamLocations_.push_back(mainShader_.FindUniform(param->GetName().c_str()));
  currentViewport = *viewport;
  return ffgl::kSuccess;
}

ffgl::FFResult Plugin::DeInitGL() {
  mainShader_.FreeGLResources();
  quad_.Release();
  mainParamLocations_.clear();
  Clean();
  return ffgl::kSuccess;
}

ffgl::FFResult Plugin::ProcessOpenGL(ffgl::ProcessOpenGLStruct* frame) {
  if (!connected) Connect();
  clock_.Advance(hostTime);
  // The program stays bound through Update and Render and is unbound when this scope ends.
  ffglex::ScopedShaderBinding program(mainShader_.GetGLID());
  SendMainUniforms();
  Update();
  return Render(frame);
}

void Plugin::SendMainUniforms() {
  if (!ownResolution_)
    mainShader_.Set("resolution", static_cast<float>(currentViewport.width),
                    static_cast<float>(currentViewport.height));
  SendDefaultUniforms(mainShader_);
  // Bounding by both sizes skips parameters added after InitGL, which have no cached location.
  for (std::size_t i = 0; i < params_.size() && i < mainParamLocations_.size(); ++i)
    glUniform1f(mainParamLocations_[i], params_[i]->GetUsedValue());
}

void Plugin::SendDefaultUniforms(ffglex::FFGLShader& shader) {
  shader.Set("time", clock_.Time());
  shader.Set("deltaTime", clock_.DeltaTime());
  shader.SetInt("frame", clock_.Frame());
  shader.Set("bpm", bpm);
  shader.Set("phase", barPhase);
}

void Plugin::SendParameterUniforms(ffglex::FFGLShader& shader) {
  for (const auto& param : params_) shader.Set(param->GetName().c_str(), param->GetUsedValue());
}

std::string Plugin::FragmentPreamble() const {
  std::string text(kyx::ShaderSource("sdk_fragment_header.glsl"));
  for (const auto& param : params_) {
    text += "uniform float ";
    text += param->GetName();
    text += ";\n";
  }
  return text;
}

void Plugin::ResetParametersToDefaults() {
  for (auto& param : params_) param->ResetToDefault();
}

ffgl::FFResult Plugin::SetFloatParameter(std::size_t index, float value) {
  if (index >= params_.size()) return ffgl::kFail;
  // Not a number or infinite: refused, the previous value stays.
  if (!std::isfinite(value)) return ffgl::kFail;
  params_[index]->SetValue(value);
  return ffgl::kSuccess;
}

float Plugin::GetFloatParameter(std::size_t index) const {
  return index < params_.size() ? params_[index]->GetValue() : 0.0f;
}

Param* Plugin::FindParam(const char* name) {
  for (auto& param : params_)
    if (std::strcmp(param->GetName().c_str(), name) == 0) return param.get();
  return nullptr;
}

const Param* Plugin::FindParam(const char* name) const {
  // Reuses the non-const search and hands the result back as const.
  return const_cast<Plugin*>(this)->FindParam(name);
}

}  // namespace ffglqs
