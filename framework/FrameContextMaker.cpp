/*
 * Turns the plugin's parameters and the host's per-frame state into one frame context. Bind stores
 * a pointer for each framework parameter found by name, or null where the effect lacks it. Read
 * takes each used value and falls back to a fixed default for a null pointer, so an effect without
 * a parameter still gets a value. MakeFrameContext reads the parameters, copies the input texture
 * and host state, advances the bar counter and step clock, and derives the render scale and size
 * from the host viewport.
 */
#include "framework/FrameContextMaker.h"

#include <algorithm>

#include "debris/DebrisMaterials.h"

namespace kyx {
namespace {

float ValueOr(const ffglqs::Param* param, float fallback) { return param ? param->GetUsedValue() : fallback; }

}  // namespace

bool DeclaresParameter(const ffglqs::Plugin& plugin, const char* name) { return plugin.FindParam(name) != nullptr; }

void FrameParameterSet::Bind(const ffglqs::Plugin& plugin) {
  maskSource_ = plugin.FindParam("Mask_Source");
  scope_ = plugin.FindParam("Scope");
  lumaKey_ = plugin.FindParam("Luma_Key");
  renderScale_ = plugin.FindParam("Render_Scale");
  edgeSmooth_ = plugin.FindParam("Edge_Smooth");
  motionMode_ = plugin.FindParam("Motion_Mode");
  motion_ = plugin.FindParam("Motion");
  motionSens_ = plugin.FindParam("Motion_Sens");
  motionDecay_ = plugin.FindParam("Motion_Decay");
  inertia_ = plugin.FindParam("Inertia");
  material_ = plugin.FindParam("Material");
  debris_ = plugin.FindParam("Debris");
  collide_ = plugin.FindParam("Collide");
  ground_ = plugin.FindParam("Ground");
  matte_ = plugin.FindParam("Matte");
  delay_ = plugin.FindParam("Delay");
}

FrameParams FrameParameterSet::Read(bool revealFeature, int autoMaterial) const {
  FrameParams p;
  // With no Scope parameter the frame counts as Person; with full-frame scope, maskMode is forced
  // to 2 whatever the mask source is.
  p.person = !scope_ || scope_->GetUsedValue() >= 0.5f;
  p.maskMode = p.person ? ValueOr(maskSource_, 0.0f) : 2.0f;
  p.lumaKey = ValueOr(lumaKey_, 0.12f);
  p.edgeSmooth = ValueOr(edgeSmooth_, 0.8f);
  p.renderScale = ValueOr(renderScale_, 0.0f);
  // Reveal needs the feature, Motion_Mode above 0.5 and Motion above 0.001; when there is no
  // Motion parameter, the 1.0 default passes that last check.
  p.revealWanted = revealFeature && ValueOr(motionMode_, 0.0f) > 0.5f && ValueOr(motion_, 1.0f) > 0.001f;
  p.motionSens = ValueOr(motionSens_, 0.6f);
  // The decay is clamped to the range 0 to 0.999, although the declared parameter range already
  // ends at 0.99.
  p.motionDecay = std::clamp(static_cast<double>(ValueOr(motionDecay_, 0.92f)), 0.0, 0.999);
  p.inertia = ValueOr(inertia_, 1.0f);
  const float material = ValueOr(material_, 0.0f);
  p.material = RoundHalfAway(material);
  // The material value feeds both the rounded index and the debris row choice, and the row choice
  // also takes the effect's Auto row.
  p.materialRow = SelectDebrisMaterialRow(material, autoMaterial);
  p.debris = ValueOr(debris_, 0.0f);
  p.collide = ValueOr(collide_, 1.0f);
  p.ground = ValueOr(ground_, 1.0f);
  p.personMatte = ValueOr(matte_, 0.0f) >= 0.5f;
  // hasDelay tells a missing Delay parameter apart from one set to 0.
  p.hasDelay = delay_ != nullptr;
  p.delay = ValueOr(delay_, 0.0f);
  return p;
}

FrameContext MakeFrameContext(const FrameContextSources& s, const FrameParameterSet& parameters,
                              FrameStepClock& steps, BarCounter& bars) {
  FrameContext f;
  f.quad = s.quad;
  f.params = parameters.Read(s.revealFeature, s.autoMaterial);

  const ffgl::FFGLTextureStruct& input = *s.input;
  f.input.texture = input.Handle;
  f.input.allocatedWidth = static_cast<int>(input.HardwareWidth);
  f.input.allocatedHeight = static_cast<int>(input.HardwareHeight);
  // maxUV is the used fraction of the allocated texture; for example, 1920 of 2048 gives 0.9375,
  // and a zero hardware size gives 1.
  f.input.maxUV[0] =
      input.HardwareWidth ? static_cast<float>(input.Width) / static_cast<float>(input.HardwareWidth) : 1.0f;
  f.input.maxUV[1] =
      input.HardwareHeight ? static_cast<float>(input.Height) / static_cast<float>(input.HardwareHeight) : 1.0f;

  f.hostTime = s.hostTime;
  // Peeking before advancing gives the bar clock both before and after this frame's step.
  f.beatClockBefore = bars.Peek(s.barPhase);
  f.beatClock = bars.Advance(s.barPhase);
  steps.Advance(s.hostTime);
  f.frameStep = steps.Step();
  f.previousStep = steps.PreviousStep();
  // Edge smoothing is scaled by 0.9 and turned into a per-frame factor over the previous frame
  // step; aminBase is one minus that factor.
  f.aminBase = 1.0f - PerFrameFactor(0.9 * static_cast<double>(f.params.edgeSmooth), f.previousStep);

  f.field = s.field;
  // The field texel is the reciprocal of the field size; for example, a 640-wide field gives
  // 1/640.
  f.fieldTexel[0] = 1.0f / static_cast<float>(s.field.width);
  f.fieldTexel[1] = 1.0f / static_cast<float>(s.field.height);
  for (int i = 0; i < 4; ++i) f.viewport[i] = s.viewport[i];
  f.hostSize = s.hostSize;
  f.hostDraw = s.hostDraw;
  f.hostRead = s.hostRead;
  f.scale = RenderScaleFor(f.params.renderScale, f.viewport[2], f.viewport[3]);
  f.render = RenderSizeFor(f.viewport[2], f.viewport[3], f.scale);
  f.bigOutputs = IsBigOutput(s.genericInertia, f.render);
  return f;
}

}  // namespace kyx
