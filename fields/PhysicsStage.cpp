/*
 * Steps the body physics. Run draws a preparation pass into G and S together, then one pass into
 * the P and V members that are not current, then advances P, whose index also selects V. Ensure
 * makes the P pair, both V, G (RGBA32F) and S, and clears P and V. It also joins G with S, and
 * each P member with its V, into the two-output framebuffers Run draws through. Those joins refer
 * to the plain targets, so they are remade whenever the targets are.
 */
#include "fields/PhysicsStage.h"

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"
#include "instrumentation/PassDetail.h"

namespace kyx {

bool PhysicsStage::Init() {
  return CompileFrameworkProgram(prepProgram_, "physics_prep.glsl") && CompileFrameworkProgram(program_, "physics.glsl");
}

void PhysicsStage::Release() {
  prepProgram_.FreeGLResources();
  program_.FreeGLResources();
  bodyAndSpring_[0].Release();
  bodyAndSpring_[1].Release();
  prepAndSpread_.Release();
  prep_.Release();
  spread_.Release();
  body_.Release();
  spring_[0].Release();
  spring_[1].Release();
}

// The joined framebuffers count as well, since Run draws only through them.
bool PhysicsStage::TargetsExist() const {
  return body_.BothExist() && spring_[0].Exists() && spring_[1].Exists() && prep_.Exists() && spread_.Exists() &&
         prepAndSpread_.Exists() && bodyAndSpring_[0].Exists() && bodyAndSpring_[1].Exists();
}

bool PhysicsStage::Ensure(Size2 field) {
  // Size is checked on P's first member only; every other target is made with it at the same size.
  if (TargetsExist() && HasSize(body_.target[0], field)) return true;
  const int w = field.width, h = field.height;
  {
    // The block scope ends saved's lifetime on every return below, the failure returns included.
    SavedViewport saved;
    for (int k = 0; k < 2; ++k) {
      body_.target[k].Release();
      spring_[k].Release();
      if (!body_.target[k].Initialise(w, h, GL_RGBA16F) || !spring_[k].Initialise(w, h, GL_RGBA16F)) return false;
      // P and V start cleared, so the first step does not read whatever the new textures held.
      ClearTarget(body_.target[k]);
      ClearTarget(spring_[k]);
    }
    prepAndSpread_.Release();
    prep_.Release();
    spread_.Release();
    if (!prep_.Initialise(w, h, GL_RGBA32F) || !spread_.Initialise(w, h, GL_RGBA16F)) return false;
    if (!prepAndSpread_.Attach(prep_, spread_)) return false;
    for (int k = 0; k < 2; ++k) {
      bodyAndSpring_[k].Release();
      if (!bodyAndSpring_[k].Attach(body_.target[k], spring_[k])) return false;
    }
  }
  // warm_ is reset only when every target was made; a failure returns early and keeps the old
  // count.
  warm_ = 2;
  return true;
}

GLuint PhysicsStage::Run(const FrameContext& f, GLuint maskField) {
  // pi is taken before Advance. Both passes read V[pi], and the new P and V go to pi ^ 1; with pi
  // 0, for example, PV[1] writes P[1] and V[1].
  const int pi = body_.index;
  BeginPassDetail(kDetailPhysicsPrep);
  {
    // Writes G (output 0) and S (output 1) in one pass.
    ScopedPassTarget target(f, prepAndSpread_.GetGLID(), prepAndSpread_.GetWidth(), prepAndSpread_.GetHeight());
    ffglex::ScopedShaderBinding program(prepProgram_.GetGLID());
    BindUnit(prepProgram_, "fieldTex", units::Pass(0), maskField);
    BindUnit(prepProgram_, "physVTex", units::Pass(1), spring_[pi].GetTextureId());
    BindUnit(prepProgram_, "physTex", units::Pass(2), body_.Newest().GetTextureId());
    prepProgram_.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
    f.quad->Draw();
    UnbindUnits(3);
  }
  BeginPassDetail(kDetailPhysics);
  {
    // Writes P[pi ^ 1] (output 0) and V[pi ^ 1] (output 1) in one pass.
    const DualTarget& outputs = bodyAndSpring_[pi ^ 1];
    ScopedPassTarget target(f, outputs.GetGLID(), outputs.GetWidth(), outputs.GetHeight());
    ffglex::ScopedShaderBinding program(program_.GetGLID());
    // S and G come from the preparation pass just drawn, so that pass must run first in every
    // frame.
    BindUnit(program_, "spreadTex", units::Pass(0), spread_.GetTextureId());
    BindUnit(program_, "physTex", units::Pass(1), body_.Newest().GetTextureId());
    BindUnit(program_, "physVTex", units::Pass(2), spring_[pi].GetTextureId());
    BindUnit(program_, "prepTex", units::Pass(3), prep_.GetTextureId());
    program_.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
    program_.Set("dt", f.frameStep);
    program_.Set("warm", WarmFlag(warm_));
    program_.Set("inertia", f.params.inertia);
    f.quad->Draw();
    UnbindUnits(4);
  }
  EndPassDetail();
  // Advances P with the warm-up count and returns the newest P, which is what downstream passes
  // read.
  return body_.Advance(warm_);
}

}  // namespace kyx
