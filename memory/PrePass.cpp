// Stage "pre": the effect's fxPre drawn once per frame into a smaller float
// target that the main and state programs sample.
#include "memory/EffectMemoryStage.h"

#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "memory/MemorySizes.h"

namespace kyx {

void EffectMemoryStage::RunPre(const FrameContext& f, const MemoryPassInputs& inputs) {
  PreMemory& pre = pre_;
  const Size2 size = PrePassSize(f.render, pre.scale, pre.pixelBudget, pre.fixedSize);
  if (size != pre.size || !pre.target.Exists()) {
    pre.target.Release();
    // Fixed-size targets hold per-cell data read unfiltered, so they keep
    // full float precision.
    const GLenum format = pre.fixedSize.width > 0 ? GL_RGBA32F : GL_RGBA16F;
    pre.size = pre.target.Initialise(size.width, size.height, format) ? size : Size2{};
  }
  if (pre.size.width <= 0) return;

  ScopedPassTarget target(f, pre.target);
  ffglex::ScopedShaderBinding program(pre.program.GetGLID());
  SendPassInputs(pre.program, f, inputs, static_cast<float>(f.render.width), static_cast<float>(f.render.height));
  pre.program.Set("preTexel", 1.0f / static_cast<float>(pre.size.width), 1.0f / static_cast<float>(pre.size.height));
  f.quad->Draw();
  UnbindPassInputs(inputs);
}

}  // namespace kyx
