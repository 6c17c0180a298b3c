#include <algorithm>

#include "framework/FXBase.h"
#include "framework/PassHelpers.h"

namespace kyx {

void FXBase::RunPhysicsPasses(FrameValues& f) {
  PhysicsState& physics = fx_.physics;
  const int pi = physics.P.index;
  glViewport(0, 0, f.field.width, f.field.height);
  {
    ffglex::ScopedShaderBinding program(physics.program.GetGLID());
    BindUnit(physics.program, "fieldTex", 0, fx_.mask.F.Newest().GetTextureId());
    BindUnit(physics.program, "physTex", 1, physics.P.Newest().GetTextureId());
    BindUnit(physics.program, "physVTex", 2, physics.V[pi].GetTextureId());
    physics.program.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
    physics.program.Set("dt", fx_.frameStep);
    physics.program.Set("warm", WarmFlag(physics.warm));
    physics.program.Set("inertia", f.inertia);
    {
      ffglex::ScopedFBOBinding target(physics.V[pi ^ 1].GetGLID());
      physics.program.Set("stage", 0.0f);
      Quad().Draw();
    }
    {
      ffglex::ScopedFBOBinding target(physics.P.Other().GetGLID());
      physics.program.Set("stage", 1.0f);
      Quad().Draw();
    }
    UnbindUnit(2);
    UnbindUnit(1);
    UnbindUnit(0);
  }
  physics.P.Flip();
  CountDown(physics.warm);
}

void FXBase::RunInertiaPass(FrameValues& f) {
  PhysicsState& physics = fx_.physics;
  glViewport(0, 0, f.field.width, f.field.height);
  ffglex::ScopedFBOBinding target(physics.I.GetGLID());
  ffglex::ScopedShaderBinding program(physics.inertiaProgram.GetGLID());
  BindUnit(physics.inertiaProgram, "physTex", 0, physics.P.Newest().GetTextureId());
  physics.inertiaProgram.Set("aspYX", static_cast<float>(f.viewport[3]) /
                                          static_cast<float>(std::max<GLint>(1, f.viewport[2])));
  Quad().Draw();
  UnbindUnit(0);
}

}  // namespace kyx
