#include "debris/DebrisPasses.h"
#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"

namespace kyx {

void RunDebrisSimulation(DebrisState& debris, const DebrisFields& fields, const FrameContext& f, int onlyPlane) {
  ffglex::FFGLShader& program = debris.simulationProgram;
  const int current = debris.debrisIndex;
  const int next = current ^ 1;

  ffglex::ScopedShaderBinding binding(program.GetGLID());
  BindUnit(program, "fxTex", units::Pass(0), fields.effect);
  BindUnit(program, "s0Tex", units::Pass(1), debris.debrisState[current][0].GetTextureId());
  BindUnit(program, "s1Tex", units::Pass(2), debris.debrisState[current][1].GetTextureId());
  BindUnit(program, "s2Tex", units::Pass(3), debris.debrisState[current][2].GetTextureId());
  BindUnit(program, "physTex", units::Pass(4), fields.physics);
  BindUnit(program, "fieldTex", units::Pass(5), fields.mask);
  BindUnit(program, "motionTex", units::Pass(6), fields.motion);
  BindUnit(program, "s3Tex", units::Pass(7), debris.debrisState[current][3].GetTextureId());

  // Every stage computes the whole update from the same current copies and
  // keeps only its own plane, so the four outputs are one consistent state.
  for (int stage = 0; stage < kDebrisPlanes; ++stage) {
    if (onlyPlane != kEveryPlane && stage != onlyPlane) continue;
    ScopedPassTarget target(f, debris.debrisState[next][stage]);
    program.Set("stage", static_cast<float>(stage));
    f.quad->Draw();
  }

  UnbindUnits(8);
}

}  // namespace kyx
