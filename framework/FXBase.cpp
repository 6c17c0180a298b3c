#include "framework/FXBase.h"

#include <algorithm>

#include "core/ShaderAssembly.h"
#include "shaders/ShaderResources.h"

namespace kyx {

using ffglqs::ParamOption;
using ffglqs::ParamRange;

FXBase::FXBase() = default;

// Destruction releases no GL object: the platform layer has always run Clean before.
FXBase::~FXBase() = default;

void FXBase::EnableState(float scale, int passes) {
  fx_.memory.state.enabled = true;
  fx_.memory.state.scale = scale;
  fx_.memory.state.passes = passes;
}

void FXBase::EnableHistory(int count, float scale, float interval) {
  fx_.memory.history.count = std::clamp(count, 0, 4);
  fx_.memory.history.scale = scale;
  fx_.memory.history.interval = interval;
}

void FXBase::EnablePre(float scale, double pixelBudget, int fixedWidth, int fixedHeight) {
  fx_.memory.pre.enabled = true;
  fx_.memory.pre.scale = scale;
  fx_.memory.pre.pixelBudget = pixelBudget;
  fx_.memory.pre.fixedSize = {fixedWidth, fixedHeight};
}

void FXBase::Setup(const std::string& shaderText, int make3D, int autoMaterial, int maskKind) {
  const bool motionGroup = FindParam("Motion_Sens") == nullptr;
  if (motionGroup) {
    AddParam(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0));
    AddParam(ParamRange::Create("Motion", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Motion_Sens", 0.6f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Motion_Decay", 0.92f, {0.0f, 0.99f}));
  }
  if (make3D != 0) AddParam(ParamRange::Create("Studio_3D", 0.0f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Debris", 0.35f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Collide", 1.0f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Ground", 1.0f, {0.0f, 1.0f}));
  AddParam(ParamOption::Create("Material",
                               {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous",
                                "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"},
                               0));
  AddParam(ParamRange::Create("Edge_Smooth", 0.8f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Inertia", 1.0f, {0.0f, 2.0f}));
  AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, maskKind == 2 ? 0 : 1));
  AddParam(ParamOption::Create("Mask_Source", {"Alpha (KyxAlpha)", "Luma Key"}, maskKind == 1 ? 1 : 0));
  AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.0f, 1.0f}));
  AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));
  for (const auto& param : Params()) {
    std::string display = param->GetName();
    std::replace(display.begin(), display.end(), '_', ' ');
    param->SetDisplayName(std::move(display));
  }

  fx_.autoMaterial = std::clamp(autoMaterial, 0, 9);
  fx_.motion = motionGroup;
  fx_.reveal = motionGroup;
  fx_.genericInertia = WantsGenericInertia(shaderText);

  AssemblyFlags flags;
  flags.genericInertia = fx_.genericInertia;
  flags.make3D = make3D != 0;
  flags.motionReveal = fx_.reveal;
  flags.brand = fx_.brand;
  SetFragmentShader(AssembleMainText(shaderText, flags));
  if (fx_.memory.pre.enabled) fx_.memory.pre.text = AssemblePreText(shaderText);
  if (fx_.memory.state.enabled) fx_.memory.state.text = AssembleStateText(shaderText);
}

float FXBase::ParamValue(const char* name, float fallback) const {
  const ffglqs::Param* param = FindParam(name);
  return param ? param->GetUsedValue() : fallback;
}

bool FXBase::CompileFramework(ffglex::FFGLShader& shader, const char* fragmentFile, const char* defines) {
  return shader.Compile(ShaderSource("passthrough_vertex.glsl"), FrameworkFragmentText(fragmentFile, defines));
}

bool FXBase::CompileAssembled(ffglex::FFGLShader& shader, const std::string& text) {
  std::string fragment = FragmentPreamble();
  fragment += text;
  return shader.Compile(ShaderSource("sdk_effect_vertex.glsl"), fragment);
}

ffgl::FFResult FXBase::Init() {
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &fx_.maxTextureSize);
  const bool ok = CompileFramework(fx_.mask.maskProgram, "mask.glsl") &&
                  CompileFramework(fx_.mask.blurProgram, "blur.glsl") &&
                  (!fx_.motion || CompileFramework(fx_.motionField.program, "motion.glsl")) &&
                  (!fx_.memory.state.enabled || CompileAssembled(fx_.memory.state.program, fx_.memory.state.text)) &&
                  (!fx_.memory.pre.enabled || CompileAssembled(fx_.memory.pre.program, fx_.memory.pre.text)) &&
                  (fx_.memory.history.count <= 0 ||
                   CompileFramework(fx_.memory.history.copyProgram, "copy.glsl")) &&
                  CompileFramework(fx_.physics.prepProgram, "physics_prep.glsl") &&
                  CompileFramework(fx_.physics.program, "physics.glsl") &&
                  CompileFramework(fx_.stab.program, "stab.glsl") &&
                  CompileFramework(fx_.stab.sameSizeProgram, "stab.glsl", kStabSameSizeDefine) &&
                  CompileFramework(fx_.mask.stabiliserProgram, "field_stabiliser.glsl") &&
                  (!fx_.genericInertia || CompileFramework(fx_.physics.inertiaProgram, "inertia_lowpass.glsl"));
  return ok ? ffgl::kSuccess : ffgl::kFail;
}

void FXBase::Clean() {
  fx_.mask.maskProgram.FreeGLResources();
  fx_.mask.blurProgram.FreeGLResources();
  fx_.mask.A.Release();
  fx_.mask.B.Release();
  fx_.motionField.program.FreeGLResources();
  fx_.motionField.M.Release();
  fx_.physics.prepProgram.FreeGLResources();
  fx_.physics.program.FreeGLResources();
  fx_.stab.program.FreeGLResources();
  fx_.stab.sameSizeProgram.FreeGLResources();
  fx_.mask.stabiliserProgram.FreeGLResources();
  fx_.revealField.program.FreeGLResources();
  fx_.stab.S.Release();
  fx_.mask.F.Release();
  fx_.revealField.R.Release();
  fx_.stab.size = {};
  ReleaseShared(fx_.scaled.target);
  fx_.scaled.blitProgram.FreeGLResources();
  fx_.scaled.size = {};
  perf_.ReleaseGL();
  fx_.stab.ran = false;
  fx_.revealField.ran = false;
  ReleaseMemory();
  ReleaseDebris();
  fx_.physics.PV[0].Release();
  fx_.physics.PV[1].Release();
  fx_.physics.G.Release();
  fx_.physics.P.Release();
  fx_.physics.V[0].Release();
  fx_.physics.V[1].Release();
  fx_.physics.I.Release();
  fx_.physics.inertiaProgram.FreeGLResources();
  fx_.scaled.blitFailed = false;
  fx_.debris.failed = false;
  fx_.revealField.failed = false;
  fx_.mask.size = {};
}

}  // namespace kyx
