/*
 * Owns the reduced-size main target taken from the shared pool and the blit that copies it back to
 * the host viewport. Ensure must return a target in a frame before Run draws from it.
 */
#include "output/ScaledOutputStage.h"

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "core/TextureUnits.h"

namespace kyx {

void ScaledOutputStage::Release() {
  ReleaseShared(target_);
  blitProgram_.FreeGLResources();
  size_ = {};
  blitFailed_ = false;
}

ffglex::FFGLFBO* ScaledOutputStage::Ensure(Size2 render) {
  // Compilation is tried once. After a failure, blitFailed_ blocks retries until Release clears
  // it.
  if (!blitProgram_.IsReady() && !blitFailed_ && !CompileFrameworkProgram(blitProgram_, setup_.blitFile))
    blitFailed_ = true;
  if (!blitProgram_.IsReady() || !AcquireShared(target_, render.width, render.height)) return nullptr;
  size_ = render;
  return target_.Target();
}

// Into the host's framebuffer at its viewport, as the main pass's target left them.
void ScaledOutputStage::Run(const FrameContext& f) {
  ffglex::ScopedShaderBinding program(blitProgram_.GetGLID());
  // Samples the pooled target on pass unit 0, and only that one unit is unbound after the draw.
  BindUnit(blitProgram_, "src", units::Pass(0), target_.Target()->GetTextureId());
  f.quad->Draw();
  UnbindUnits(1);
}

}  // namespace kyx
