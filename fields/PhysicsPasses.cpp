/*
 * Steps the body physics on FXBase's state at the field size. RunPhysicsPasses first fills G from
 * the newest mask field and V[pi]. One pass then writes P[pi ^ 1] and V[pi ^ 1] through PV[pi ^
 * 1], reading the old P, V and G, and flipping P makes those results newest. RunInertiaPass
 * low-passes the newest P into I, so it belongs after the physics step of the same frame.
 */
#include <algorithm>

#include "framework/FXBase.h"
#include "core/PassHelpers.h"
#include "instrumentation/PassDetail.h"

namespace kyx {

void FXBase::RunPhysicsPasses(FrameValues& f) {
  PhysicsState& physics = fx_.physics;
  // pi is read before the flip: both passes read V[pi] and the writes go to the other index, so no
  // pass reads a target it draws into.
  const int pi = physics.P.index;
  // Uses the newest mask field, so the mask passes must already have run this frame for it to be
  // current.
  const GLuint field = fx_.mask.F.Newest().GetTextureId();
  glViewport(0, 0, f.field.width, f.field.height);
  BeginPassDetail(kDetailPhysicsPrep);
  {
    ffglex::ScopedFBOBinding target(physics.G.GetGLID());
    ffglex::ScopedShaderBinding program(physics.prepProgram.GetGLID());
    BindUnit(physics.prepProgram, "fieldTex", 0, field);
    BindUnit(physics.prepProgram, "physVTex", 1, physics.V[pi].GetTextureId());
    physics.prepProgram.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
    Quad().Draw();
    UnbindUnit(1);
    UnbindUnit(0);
  }
  BeginPassDetail(kDetailPhysics);
  {
    // Writes P[pi ^ 1] (output 0) and V[pi ^ 1] (output 1) in one pass.
    ffglex::ScopedFBOBinding target(physics.PV[pi ^ 1].GetGLID());
    ffglex::ScopedShaderBinding program(physics.program.GetGLID());
    BindUnit(physics.program, "fieldTex", 0, field);
    BindUnit(physics.program, "physTex", 1, physics.P.Newest().GetTextureId());
    BindUnit(physics.program, "physVTex", 2, physics.V[pi].GetTextureId());
    BindUnit(physics.program, "prepTex", 3, physics.G.GetTextureId());
    physics.program.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
    physics.program.Set("dt", fx_.frameStep);
    physics.program.Set("warm", WarmFlag(physics.warm));
    physics.program.Set("inertia", f.inertia);
    Quad().Draw();
    UnbindUnit(3);
    UnbindUnit(2);
    UnbindUnit(1);
    UnbindUnit(0);
  }
  EndPassDetail();
  // Only P flips; V follows because it is always indexed by P.index.
  physics.P.Flip();
  CountDown(physics.warm);
}

void FXBase::RunInertiaPass(FrameValues& f) {
  PhysicsState& physics = fx_.physics;
  glViewport(0, 0, f.field.width, f.field.height);
  BeginPassDetail(kDetailInertia);
  {
    ffglex::ScopedFBOBinding target(physics.I.GetGLID());
    ffglex::ScopedShaderBinding program(physics.inertiaProgram.GetGLID());
    BindUnit(physics.inertiaProgram, "physTex", 0, physics.P.Newest().GetTextureId());
    // Viewport height over width, with the width held at 1 or more; a 1920×1080 viewport gives
    // 0.5625.
    physics.inertiaProgram.Set("aspYX", static_cast<float>(f.viewport[3]) /
                                            static_cast<float>(std::max<GLint>(1, f.viewport[2])));
    Quad().Draw();
    UnbindUnit(0);
  }
  EndPassDetail();
}

}  // namespace kyx
