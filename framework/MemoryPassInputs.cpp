// What the pre-pass and state programs see besides their own memory: the
// standard uniforms and the parameters, the frame input and the analysis fields.
#include "framework/FXBase.h"
#include "core/PassHelpers.h"

namespace kyx {

void FXBase::SendMemoryPassInputs(ffglex::FFGLShader& program, const FrameValues& f, float resolutionWidth,
                                  float resolutionHeight) {
  SendDefaultUniforms(program);
  SendParameterUniforms(program);
  program.Set("resolution", resolutionWidth, resolutionHeight);
  BindUnit(program, "inputTexture", 0, f.frameInput);
  program.Set("maxUV", f.maxUV[0], f.maxUV[1]);
  BindUnit(program, "maskField", 1, fx_.mask.F.Newest().GetTextureId());
  program.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
  // The bar count moves on only in the main pass, later this frame.
  program.Set("beatClock", fx_.bars.Peek(barPhase));
  if (fx_.motion) BindUnit(program, "motionField", 3, fx_.motionField.M.Newest().GetTextureId());
  BindUnit(program, "physField", 5, fx_.physics.P.Newest().GetTextureId());
}

void FXBase::UnbindMemoryPassInputs() {
  UnbindUnit(5);
  if (fx_.motion) UnbindUnit(3);
  UnbindUnit(1);
  UnbindUnit(0);
}

}  // namespace kyx
