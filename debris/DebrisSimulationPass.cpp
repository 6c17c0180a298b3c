#include "debris/DebrisPasses.h"
#include "core/PassHelpers.h"
#include "core/TextureUnits.h"

namespace kyx {

void RunDebrisSimulation(DebrisState& debris, const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad) {
  ffglex::FFGLShader& program = debris.simulationProgram;
  const int current = debris.debrisIndex;
  const int next = current ^ 1;
  const DebrisMaterial& m = *frame.material;

  glViewport(0, 0, kDebrisPieces, 1);
  ffglex::ScopedShaderBinding binding(program.GetGLID());
  BindUnit(program, "fxTex", units::Pass(0), debris.debrisTarget.Target()->GetTextureId());
  BindUnit(program, "s0Tex", units::Pass(1), debris.debrisState[current][0].GetTextureId());
  BindUnit(program, "s1Tex", units::Pass(2), debris.debrisState[current][1].GetTextureId());
  BindUnit(program, "s2Tex", units::Pass(3), debris.debrisState[current][2].GetTextureId());
  BindUnit(program, "physTex", units::Pass(4), frame.physicsField);
  BindUnit(program, "fieldTex", units::Pass(5), frame.maskField);
  BindUnit(program, "motionTex", units::Pass(6), frame.motionField);
  BindUnit(program, "s3Tex", units::Pass(7), debris.debrisState[current][3].GetTextureId());
  glActiveTexture(GL_TEXTURE1);

  program.Set("useMotion", frame.useMotion ? 1.0f : 0.0f);
  program.Set("dt", frame.dt);
  program.Set("amount", frame.amount);
  program.Set("inertia", frame.inertia);
  program.Set("seed", frame.seed);
  program.Set("aspect", frame.aspect);
  program.Set("mG", m.mG);
  program.Set("mTau", m.mTau);
  program.Set("mInherit", m.mInherit);
  program.Set("mPop", m.mPop);
  program.Set("mSpin", m.mSpin);
  program.Set("mLife", m.mLife);
  program.Set("mSizeMin", m.mSizeMin);
  program.Set("mSizeMax", m.mSizeMax);
  program.Set("mSpawn", m.mSpawn);
  program.Set("mDrip", m.mDrip);
  program.Set("mTurb", m.mTurb);
  program.Set("mSizeBy", m.mSizeBy);
  program.Set("mRest", m.mRest);
  program.Set("mFric", m.mFric);
  program.Set("mCollide", frame.collide);
  program.Set("mFloor", frame.ground);

  // Every stage computes the whole update from the same current copies and
  // keeps only its own plane, so the four outputs are one consistent state.
  for (int stage = 0; stage < kDebrisPlanes; ++stage) {
    ffglex::ScopedFBOBinding target(debris.debrisState[next][stage].GetGLID());
    program.Set("stage", static_cast<float>(stage));
    quad.Draw();
  }

  UnbindUnits(8);
}

}  // namespace kyx
