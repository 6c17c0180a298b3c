#include "fields/MotionStage.h"

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"
#include "instrumentation/PassDetail.h"

namespace kyx {

bool MotionStage::Init() { return CompileFrameworkProgram(program_, "motion.glsl"); }

void MotionStage::Release() {
  program_.FreeGLResources();
  field_.Release();
}

bool MotionStage::Ensure(Size2 field) {
  if (HasSize(field_.target[0], field) && HasSize(field_.target[1], field)) return true;
  field_.Release();
  if (!field_.target[0].Initialise(field.width, field.height, GL_RGBA16F) ||
      !field_.target[1].Initialise(field.width, field.height, GL_RGBA16F))
    return false;
  SavedViewport saved;
  ClearTarget(field_.target[0]);
  ClearTarget(field_.target[1]);
  warm_ = 2;
  return true;
}

GLuint MotionStage::Run(const FrameContext& f, GLuint frameInput) {
  BeginPassDetail(kDetailMotion);
  {
    ScopedPassTarget target(f, field_.Other());
    ffglex::ScopedShaderBinding program(program_.GetGLID());
    BindUnit(program_, "inputTexture", units::Pass(0), frameInput);
    BindUnit(program_, "prevTex", units::Pass(1), field_.Newest().GetTextureId());
    program_.Set("maxUV", f.input.maxUV[0], f.input.maxUV[1]);
    program_.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
    program_.Set("sens", f.params.motionSens);
    program_.Set("decay", PerFrameFactor(f.params.motionDecay, f.previousStep));
    program_.Set("warm", WarmFlag(warm_));
    f.quad->Draw();
    UnbindUnits(2);
  }
  EndPassDetail();
  return field_.Advance(warm_);
}

}  // namespace kyx
