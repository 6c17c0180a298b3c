/*
 * Draws the effect's main program for one frame. ChooseMainDestination picks a debris target, a
 * reduced-size scaled target or the host's framebuffer. DrawMainPass binds the input, field and
 * memory textures to fixed units, draws the quad between the effect's hooks, and then unbinds
 * those units. RunBlit draws a scaled target back over the full host viewport.
 */
#include "framework/FXBase.h"
#include "core/PassHelpers.h"

namespace kyx {

MainDestination FXBase::ChooseMainDestination(FrameValues& f, ffglex::FFGLFBO** target) {
  *target = nullptr;
  // Recorded anew each frame: only a frame that draws scaled has a size.
  fx_.scaled.size = {};
  // Debris needs a nonzero rounded Material, Debris above 0.001, and a debris target made at
  // render size.
  const int material = RoundHalfAway(ParamValue("Material", 0.0f));
  if (material != 0 && ParamValue("Debris", 0.0f) > 0.001f && EnsureDebris(f.render.width, f.render.height)) {
    *target = fx_.debris.debrisTarget.Target();
    return MainDestination::Debris;
  }
  // A scale under 0.999 counts as reduced; 0.75 qualifies, for example.
  if (f.scale < 0.999f) {
    ScaledOutput& scaled = fx_.scaled;
    // A failed blit compile is recorded so it is not retried each frame, and such frames draw
    // directly instead.
    if (!scaled.blitProgram.IsReady() && !scaled.blitFailed &&
        !CompileFramework(scaled.blitProgram, "blit_fragment.glsl"))
      scaled.blitFailed = true;
    if (scaled.blitProgram.IsReady() && AcquireShared(scaled.target, f.render.width, f.render.height)) {
      scaled.size = {f.render.width, f.render.height};
      *target = scaled.target.Target();
      return MainDestination::Scaled;
    }
  }
  return MainDestination::Direct;
}

void FXBase::DrawMainPass(FrameValues& f, MainDestination destination) {
  ffglex::FFGLShader& main = MainShader();
  ffglex::ScopedShaderBinding program(main.GetGLID());
  BindUnit(main, "inputTexture", 0, f.frameInput);
  main.Set("maxUV", f.maxUV[0], f.maxUV[1]);
  main.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
  if (destination != MainDestination::Direct)
    main.Set("resolution", static_cast<float>(f.render.width), static_cast<float>(f.render.height));
  BindUnit(main, "maskField", 1, fx_.mask.F.Newest().GetTextureId());
  // This pass advances the bar counter, while the memory passes only peek at it, so the main pass
  // must run after them.
  main.Set("beatClock", fx_.bars.Advance(barPhase));
  if (fx_.motion) BindUnit(main, "motionField", 3, fx_.motionField.M.Newest().GetTextureId());
  BindUnit(main, "physField", 5, fx_.physics.P.Newest().GetTextureId());
  if (fx_.genericInertia) {
    // The inertia field is bound only for big outputs, and fxInertiaPre tells the program whether
    // it was.
    if (f.bigOutputs) BindUnit(main, "inertiaField", 15, fx_.physics.I.GetTextureId());
    main.Set("fxInertiaPre", f.bigOutputs ? 1.0f : 0.0f);
  }
  if (fx_.reveal && fx_.revealField.R.Newest().Exists())
    BindUnit(main, "revealField", 6, fx_.revealField.R.Newest().GetTextureId());
  BindMemoryForMain(f);
  glActiveTexture(GL_TEXTURE1);

  if (fx_.brand) BrandPrepare(main.GetGLID());
  PreDraw();
  Quad().Draw();
  PostDraw();
  if (fx_.brand) BrandFinish();

  UnbindMemoryForMain();
  UnbindUnit(5);
  UnbindUnit(6);
  // Units 6 and 15 are unbound whether or not they were bound this frame.
  UnbindUnit(15);
  if (fx_.motion) UnbindUnit(3);
  UnbindUnit(1);
  UnbindUnit(0);
}

void FXBase::RunBlit(FrameValues& f) {
  ScaledOutput& scaled = fx_.scaled;
  // The full host viewport is restored before the reduced target is drawn over it.
  glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
  ffglex::ScopedShaderBinding program(scaled.blitProgram.GetGLID());
  BindUnit(scaled.blitProgram, "src", 0, scaled.target.Target()->GetTextureId());
  Quad().Draw();
  UnbindUnit(0);
}

}  // namespace kyx
