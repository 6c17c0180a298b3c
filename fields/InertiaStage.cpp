/*
 * Low-passes the body displacement into one RGBA16F target at the field size. Init compiles the
 * low-pass program with the shared disc source. Ensure remakes the target only when its size
 * changes. Run draws one pass from the physics field each frame and returns the target's texture.
 */
#include "fields/InertiaStage.h"

#include <algorithm>

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"
#include "instrumentation/PassDetail.h"
#include "shaders/ShaderResources.h"

namespace kyx {

std::string InertiaStage::ProgramDefines() { return std::string(ShaderSource("inertia_disc.glsl")); }

bool InertiaStage::Init() { return CompileFrameworkProgram(program_, "inertia_lowpass.glsl", ProgramDefines().c_str()); }

void InertiaStage::Release() {
  target_.Release();
  program_.FreeGLResources();
}

bool InertiaStage::Ensure(Size2 field) {
  if (HasSize(target_, field)) return true;
  target_.Release();
  return target_.Initialise(field.width, field.height, GL_RGBA16F);
}

GLuint InertiaStage::Run(const FrameContext& f, GLuint physicsField) {
  BeginPassDetail(kDetailInertia);
  {
    ScopedPassTarget target(f, target_);
    ffglex::ScopedShaderBinding program(program_.GetGLID());
    BindUnit(program_, "physTex", units::Pass(0), physicsField);
    // Viewport height over width, with the width held at 1 or more so a zero width cannot divide
    // by zero; a 1920×1080 viewport gives 0.5625.
    program_.Set("aspYX", static_cast<float>(f.viewport[3]) / static_cast<float>(std::max<GLint>(1, f.viewport[2])));
    f.quad->Draw();
    UnbindUnits(1);
  }
  EndPassDetail();
  return target_.GetTextureId();
}

}  // namespace kyx
