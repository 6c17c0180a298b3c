/*
 * Keeps the motion pair for the mask pass that writes it. Ensure makes and clears both members at
 * the field size. SetUniforms hands that pass the newest member and the motion parameters.
 * MaskProgramDefines switches the motion code on in the mask program.
 */
#include "fields/MotionStage.h"

#include "core/PassHelpers.h"
#include "shaders/ShaderResources.h"

namespace kyx {

std::string MotionStage::MaskProgramDefines() {
  std::string defines = "#define FX_WITH_MOTION\n";
  defines += ShaderSource("motion.glsl");
  return defines;
}

void MotionStage::Release() { field_.Release(); }

bool MotionStage::Ensure(Size2 field) {
  if (HasSize(field_.target[0], field) && HasSize(field_.target[1], field)) return true;
  // Both members are released before remaking, so a size change also discards the history, and a
  // half-made pair fails the check above on the next call.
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

void MotionStage::SetUniforms(ffglex::FFGLShader& program, const FrameContext& f, GLuint unit) const {
  BindUnit(program, "prevTex", unit, field_.Newest().GetTextureId());
  program.Set("sens", f.params.motionSens);
  program.Set("decay", PerFrameFactor(f.params.motionDecay, f.previousStep));
  program.Set("warm", WarmFlag(warm_));
}

}  // namespace kyx
