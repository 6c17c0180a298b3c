// Render: one host frame through stabiliser, analysis fields, effect memory,
// the effect's main program and the scale-up or debris composite.
#include <algorithm>
#include <cmath>
#include <optional>

#include "framework/FXBase.h"
#include "core/PassHelpers.h"
#include "instrumentation/PassDetail.h"
#include "instrumentation/PassTimer.h"

namespace kyx {

namespace {

void RestoreViewport(const FrameValues& f) {
  glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
}

}  // namespace

ffgl::FFResult FXBase::Render(ffgl::ProcessOpenGLStruct* frame) {
  if (!frame || frame->numInputTextures == 0 || !frame->inputTextures || !frame->inputTextures[0])
    return ffgl::kFail;
  const ffgl::FFGLTextureStruct& input = *frame->inputTextures[0];

  FrameValues f;
  f.hostInput = f.frameInput = input.Handle;
  f.allocatedWidth = static_cast<int>(input.HardwareWidth);
  f.allocatedHeight = static_cast<int>(input.HardwareHeight);
  f.maxUV[0] = input.HardwareWidth ? static_cast<float>(input.Width) / static_cast<float>(input.HardwareWidth) : 1.0f;
  f.maxUV[1] =
      input.HardwareHeight ? static_cast<float>(input.Height) / static_cast<float>(input.HardwareHeight) : 1.0f;

  f.field = FieldSizeFor(currentViewport.width, currentViewport.height, fx_.maxTextureSize);
  if (!EnsureFieldTargets(f.field.width, f.field.height)) return ffgl::kFail;
  f.fieldTexel[0] = 1.0f / static_cast<float>(f.field.width);
  f.fieldTexel[1] = 1.0f / static_cast<float>(f.field.height);

  f.maskMode = ParamValue("Mask_Source", 0.0f);
  const ffglqs::Param* scope = FindParam("Scope");
  f.person = !scope || scope->GetUsedValue() >= 0.5f;
  if (!f.person) f.maskMode = 2.0f;
  f.lumaKey = ParamValue("Luma_Key", 0.12f);

  glGetIntegerv(GL_VIEWPORT, f.viewport);
  perf_.BeginPerfFrame();
  f.scale = RenderScaleFor(ParamValue("Render_Scale", 0.0f), f.viewport[2], f.viewport[3]);
  f.render = RenderSizeFor(f.viewport[2], f.viewport[3], f.scale);
  f.bigOutputs = IsBigOutput(fx_.genericInertia, f.render);

  BeginPassTimer(kPassStab);
  f.dtPrev = fx_.frameStep;
  f.edgeSmooth = ParamValue("Edge_Smooth", 0.8f);
  f.aminBase = 1.0f - PerFrameFactor(0.9 * static_cast<double>(f.edgeSmooth), f.dtPrev);
  f.revealWanted = fx_.reveal && ParamValue("Motion_Mode", 0.0f) > 0.5f && ParamValue("Motion", 1.0f) > 0.001f;
  RunStabStage(f);

  BeginPassTimer(kPassFields);
  RunFieldPasses(f);
  if (fx_.motion) RunMotionPass(f);

  fx_.frameStep = FrameStepFor(fx_.physics.fieldClock, hostTime);
  // A time that is no number is never kept: the next usable one measures from the last.
  if (std::isfinite(hostTime)) fx_.physics.fieldClock = hostTime;
  f.inertia = ParamValue("Inertia", 1.0f);
  RunPhysicsPasses(f);
  if (f.bigOutputs && f.inertia > 0.0f && fx_.physics.I.Exists()) RunInertiaPass(f);
  RestoreViewport(f);
  PostFields();

  BeginPassTimer(kPassHist);
  if (fx_.memory.history.count > 0) RunHistoryStage(f);
  BeginPassTimer(kPassPre);
  if (fx_.memory.pre.enabled) RunPreStage(f);
  RestoreViewport(f);
  BeginPassTimer(kPassState);
  if (fx_.memory.state.enabled) RunStateStage(f);
  RestoreViewport(f);

  BeginPassTimer(kPassMain);
  ffglex::FFGLFBO* destinationTarget = nullptr;
  const MainDestination destination = ChooseMainDestination(f, &destinationTarget);
  {
    // Released after the main pass: rebinds the host framebuffer.
    std::optional<ffglex::ScopedFBOBinding> binding;
    if (destinationTarget) {
      binding.emplace(destinationTarget->GetGLID());
      glViewport(0, 0, destinationTarget->GetWidth(), destinationTarget->GetHeight());
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    DrawMainPass(f, destination);
  }

  BeginPassTimer(kPassBlit);
  if (destination == MainDestination::Scaled) RunBlit(f);
  BeginPassTimer(kPassDebris);
  if (destination == MainDestination::Debris) RenderDebris(f);

  glActiveTexture(GL_TEXTURE1);
  ReportPassTimes();
  ReportPassDetail();
  perf_.EndPerfFrame(f.viewport[2], f.viewport[3], f.scale);
  return ffgl::kSuccess;
}

}  // namespace kyx
