// The reduced-size main destination, a pooled target of the render size, and
// the blit that brings it back to the host's viewport.
#pragma once

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "core/RenderTargetPool.h"

namespace kyx {

// Which program the blit compiles on its first reduced frame.
struct ScaledOutputSetup {
  const char* blitFile = "blit_fragment.glsl";
};

class ScaledOutputStage {
 public:
  void Configure(const ScaledOutputSetup& setup) { setup_ = setup; }
  void Release();

  // The target of the render size for this frame's main pass, or null when
  // the frame must render directly (no blit program, no target).
  ffglex::FFGLFBO* Ensure(Size2 render);
  // Every frame first: only a frame that draws scaled has a size.
  void Forget() { size_ = {}; }
  // Blits the target into the host's framebuffer at its viewport.
  void Run(const FrameContext& frame);

  bool Held() const { return target_.Held(); }
  const SharedTarget& Pooled() const { return target_; }
  const ffglex::FFGLFBO* Target() const { return target_.Target(); }
  // 0 × 0 when the frame rendered directly.
  Size2 Size() const { return size_; }
  bool BlitReady() const { return blitProgram_.IsReady(); }
  bool BlitFailed() const { return blitFailed_; }

 private:
  ScaledOutputSetup setup_;
  ffglex::FFGLShader blitProgram_;
  SharedTarget target_;
  Size2 size_;
  bool blitFailed_ = false;
};

}  // namespace kyx
