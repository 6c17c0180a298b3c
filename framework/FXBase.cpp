/*
 * Implements the effect base's lifecycle for the host. The constructor reports the resolution, and
 * the Enable calls record effect memory settings in the memory stage. Setup adds the common
 * parameters and assembles the main, pre-pass and state program texts. Init reads the context's
 * largest texture size, binds the parameters by name and compiles the stages; it must follow
 * Setup, because Bind looks up parameters that Setup adds. Render sizes the field, ensures its
 * targets, builds one frame context from the host's state, runs the pipeline with the hooks object
 * and reports timings, and Clean releases the GL objects of the stages and the perf log.
 */
#include "framework/FXBase.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/ShaderAssembly.h"
#include "core/TextureUnits.h"
#include "debris/DebrisMaterials.h"
#include "instrumentation/PassDetail.h"
#include "instrumentation/PassTimer.h"

namespace kyx {

using ffglqs::ParamOption;
using ffglqs::ParamRange;

namespace {

// "None" turns debris off and "Auto" is the effect's own row; the materials follow in table order.
std::vector<std::string> MaterialLabels() {
  std::vector<std::string> labels = {"None", "Auto"};
  for (const DebrisMaterialEntry& entry : kDebrisMaterials) labels.emplace_back(entry.label);
  return labels;
}

}  // namespace

FXBase::FXBase() { SendOwnResolution(); }

// Destruction releases no GL object: the platform layer has always run Clean before.
FXBase::~FXBase() = default;

// The Enable calls only forward to the memory stage. Setup later asks HasPre and HasState, so
// these calls must come first for those program texts to be assembled.
void FXBase::EnableState(float scale, int passes) { stages_.memory.EnableState(scale, passes); }

void FXBase::EnableHistory(int count, float scale, float interval) {
  stages_.memory.EnableHistory(count, scale, interval);
}

void FXBase::EnablePre(float scale, double pixelBudget, int fixedWidth, int fixedHeight) {
  stages_.memory.EnablePre(scale, pixelBudget, {fixedWidth, fixedHeight});
}

void FXBase::Setup(const std::string& shaderText, int make3D, int autoMaterial, int maskKind) {
  // The motion parameters are added only when the effect has not declared Motion_Sens itself. The
  // same test turns on the motion and reveal features, so an effect that declares its own
  // Motion_Sens gets neither.
  const bool motionGroup = !DeclaresParameter(*this, "Motion_Sens");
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
  AddParam(ParamOption::Create("Material", MaterialLabels(), 0));
  AddParam(ParamRange::Create("Edge_Smooth", 0.8f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Inertia", 1.0f, {0.0f, 2.0f}));
  // Scope defaults to Person (index 1) unless maskKind is 2. Mask_Source defaults to Luma Key only
  // when maskKind is 1, so any other maskKind gives Person with Alpha.
  AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, maskKind == 2 ? 0 : 1));
  AddParam(ParamOption::Create("Mask_Source", {"Alpha (KyxAlpha)", "Luma Key"}, maskKind == 1 ? 1 : 0));
  AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.0f, 1.0f}));
  AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));
  AddParam(ParamOption::Create("Matte", {"From Input", "Person (auto)"}, 0));
  // Underscores become spaces in every parameter's display name, including parameters the effect
  // added earlier; for example, Motion_Decay shows as Motion Decay.
  for (const auto& param : Params()) {
    std::string display = param->GetName();
    std::replace(display.begin(), display.end(), '_', ' ');
    param->SetDisplayName(std::move(display));
  }

  features_.autoMaterial = BoundAutoMaterial(autoMaterial);
  features_.motion = motionGroup;
  features_.reveal = motionGroup;
  features_.genericInertia = WantsGenericInertia(shaderText);
  stages_.main.Configure({features_.genericInertia, features_.brand});

  AssemblyFlags flags;
  flags.genericInertia = features_.genericInertia;
  flags.make3D = make3D != 0;
  flags.motionReveal = features_.reveal;
  flags.brand = features_.brand;
  SetFragmentShader(AssembleMainText(shaderText, flags));
  // Pre and state texts are assembled only for the memory parts enabled before Setup.
  if (stages_.memory.HasPre()) stages_.memory.SetPreText(AssemblePreText(shaderText));
  if (stages_.memory.HasState()) stages_.memory.SetStateText(AssembleStateText(shaderText));
}

ffgl::FFResult FXBase::Init() {
  // FieldSizeFor uses this in Render to cap the field size; it stays 0 until Init runs.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  parameters_.Bind(*this);
  return InitStages(stages_, FieldFeaturesOf(), FragmentPreamble()) ? ffgl::kSuccess : ffgl::kFail;
}

ffgl::FFResult FXBase::Render(ffgl::ProcessOpenGLStruct* frame) {
  // The frame fails without drawing when no usable first input texture is given.
  if (!frame || frame->numInputTextures == 0 || !frame->inputTextures || !frame->inputTextures[0])
    return ffgl::kFail;

  const Size2 field = FieldSizeFor(currentViewport.width, currentViewport.height, maxTextureSize_);
  // A failed target allocation fails the frame before the perf frame begins, so no perf frame is
  // left open.
  if (!EnsureFieldTargets(stages_, field, FieldFeaturesOf())) return ffgl::kFail;
  perf_.BeginPerfFrame();

  FrameContextSources sources;
  sources.input = frame->inputTextures[0];
  sources.quad = &Quad();
  sources.field = field;
  sources.hostTime = hostTime;
  sources.barPhase = barPhase;
  sources.revealFeature = features_.reveal;
  sources.genericInertia = features_.genericInertia;
  sources.autoMaterial = features_.autoMaterial;
  // The host's framebuffers and viewport, taken once: every pass target gives them back.
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  sources.hostDraw = static_cast<GLuint>(draw);
  sources.hostRead = static_cast<GLuint>(read);
  glGetIntegerv(GL_VIEWPORT, sources.viewport);
  sources.hostSize = {static_cast<int>(currentViewport.width), static_cast<int>(currentViewport.height)};
  const FrameContext f = MakeFrameContext(sources, parameters_, stages_.steps, stages_.bars);

  RunFramePipeline(stages_, f, FieldFeaturesOf(), hooks_);

  // Leaves a known active texture unit for the host after the passes have changed it.
  glActiveTexture(GL_TEXTURE0 + units::kLeftActive);
  ReportPassTimes();
  ReportPassDetail();
  // The perf frame closes with the host viewport's width and height and the render scale chosen
  // for this frame.
  perf_.EndPerfFrame(f.viewport[2], f.viewport[3], f.scale);
  return ffgl::kSuccess;
}

void FXBase::Clean() {
  ReleaseStages(stages_);
  perf_.ReleaseGL();
}

}  // namespace kyx
