/*
 * Runs the effect's main draw. It binds the input frame, the field textures and whichever
 * effect-memory textures are present to fixed units, and sets their uniforms. It then draws one
 * quad between the hooks and unbinds everything. The MainFeatures stored by Configure decide
 * whether the inertia field and the brand hooks take part.
 */
#include "output/MainStage.h"

#include "core/PassHelpers.h"
#include "core/TextureUnits.h"

namespace kyx {
namespace {

// One sampler name per echo unit, indexed together with units::kFirstEcho + i.
constexpr const char* kEchoSamplers[units::kEchoCount] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};

void BindMemory(ffglex::FFGLShader& main, const MemoryTextures& memory) {
  // All echo units are bound as soon as any echo exists. The program receives echoCount alongside
  // them.
  if (memory.echoCount > 0) {
    for (GLuint i = 0; i < units::kEchoCount; ++i) BindUnit(main, kEchoSamplers[i], units::kFirstEcho + i, memory.echo[i]);
    main.Set("echoAge", memory.echoAge[0], memory.echoAge[1], memory.echoAge[2], memory.echoAge[3]);
    main.SetInt("echoCount", memory.echoCount);
  }
  // A zero texture name leaves that memory kind unbound and its uniforms unset.
  if (memory.state) {
    BindUnit(main, "stateTex", units::kState, memory.state);
    main.Set("stateTexel", memory.stateTexel[0], memory.stateTexel[1]);
    main.Set("stateDt", memory.stateDt);
  }
  if (memory.pre) {
    BindUnit(main, "preTex", units::kPre, memory.pre);
    main.Set("preTexel", memory.preTexel[0], memory.preTexel[1]);
  }
}

// Unbinding is keyed on the hasPre, hasState and hasHistory flags, not on the texture names that
// chose what BindMemory bound.
void UnbindMemory(const MemoryTextures& memory) {
  if (memory.hasPre) UnbindUnit(units::kPre);
  if (memory.hasState) UnbindUnit(units::kState);
  if (memory.hasHistory)
    for (GLuint unit = units::kFirstEcho; unit < units::kFirstEcho + units::kEchoCount; ++unit) UnbindUnit(unit);
}

}  // namespace

void MainStage::Run(const FrameContext& f, const MainInputs& in) {
  ffglex::FFGLShader& main = *in.program;
  const FieldTextures& fields = in.fields;
  ffglex::ScopedShaderBinding program(main.GetGLID());
  BindUnit(main, "inputTexture", units::kInput, in.frameInput);
  main.Set("maxUV", f.input.maxUV[0], f.input.maxUV[1]);
  main.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
  // Resolution is the render size when drawing into the reduced-size target, and otherwise the
  // host's framebuffer size.
  const Size2 drawn = in.atRenderSize ? Size2{f.render.width, f.render.height} : f.hostSize;
  main.Set("resolution", static_cast<float>(drawn.width), static_cast<float>(drawn.height));
  BindUnit(main, "maskField", units::kMaskField, fields.mask);
  main.Set("beatClock", f.beatClock);
  if (fields.motion) BindUnit(main, "motionField", units::kMotionField, fields.motion);
  BindUnit(main, "physField", units::kPhysField, fields.physics);
  if (features_.genericInertia) {
    if (f.bigOutputs) BindUnit(main, "inertiaField", units::kInertiaField, fields.inertia);
    // The uniform is set whenever generic inertia is on. It is 1 only when the inertia field was
    // bound for big outputs.
    main.Set("fxInertiaPre", f.bigOutputs ? 1.0f : 0.0f);
  }
  if (fields.reveal) BindUnit(main, "revealField", units::kRevealField, fields.reveal);
  BindMemory(main, in.memory);
  // Texture calls made later, including any in the hooks, then act on this unit rather than on one
  // of the units bound above.
  glActiveTexture(GL_TEXTURE0 + units::kLeftActive);

  if (features_.brand) in.hooks->BrandPrepare(main.GetGLID());
  in.hooks->PreDraw();
  f.quad->Draw();
  in.hooks->PostDraw();
  if (features_.brand) in.hooks->BrandFinish();

  UnbindMemory(in.memory);
  UnbindUnit(units::kPhysField);
  // The physics, reveal and inertia units are unbound unconditionally, even when nothing was bound
  // to them this frame.
  UnbindUnit(units::kRevealField);
  UnbindUnit(units::kInertiaField);
  if (fields.motion) UnbindUnit(units::kMotionField);
  UnbindUnit(units::kMaskField);
  UnbindUnit(units::kInput);
}

}  // namespace kyx
