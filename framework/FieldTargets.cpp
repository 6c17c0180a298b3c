/*
 * Allocates the analysis field render targets at one size. These are the mask pair and its
 * ping-pong field, the motion field when motion is on, and the physics position, velocity, G and
 * PV targets, plus the inertia target with generic inertia. The call returns early when the
 * recorded mask size matches and every needed target exists. Otherwise it remakes them all, clears
 * the motion and physics targets, and sets each warm count to 2.
 */
#include "ffgl/GlApi.h"

#include "framework/FXBase.h"
#include "core/PassHelpers.h"

namespace kyx {

bool FXBase::EnsureFieldTargets(int w, int h) {
  MaskFieldState& mask = fx_.mask;
  MotionFieldState& motion = fx_.motionField;
  PhysicsState& physics = fx_.physics;
  const Size2 size{w, h};
  const bool complete = mask.A.Exists() && mask.B.Exists() && mask.F.BothExist() &&
                        (!fx_.motion || motion.M.BothExist()) && physics.P.BothExist() &&
                        physics.V[0].Exists() && physics.V[1].Exists() && physics.G.Exists() &&
                        physics.PV[0].Exists() && physics.PV[1].Exists() &&
                        (!fx_.genericInertia || physics.I.Exists());
  // Only the mask state's recorded size is compared, since every target here is made at the same w
  // and h.
  if (mask.size == size && complete) return true;

  mask.A.Release();
  mask.B.Release();
  // mask.size is recorded only after all four mask targets succeed, so a failure here makes the
  // next call try again.
  if (!mask.A.Initialise(w, h, GL_RGBA16F) || !mask.B.Initialise(w, h, GL_RGBA16F)) return false;
  mask.F.target[0].Release();
  if (!mask.F.target[0].Initialise(w, h, GL_RGBA16F)) return false;
  mask.F.target[1].Release();
  if (!mask.F.target[1].Initialise(w, h, GL_RGBA16F)) return false;
  mask.size = size;
  mask.warm = 2;

  if (fx_.motion) {
    motion.M.Release();
    if (!motion.M.target[0].Initialise(w, h, GL_RGBA16F) || !motion.M.target[1].Initialise(w, h, GL_RGBA16F))
      return false;
    SavedViewport saved;
    ClearTarget(motion.M.target[0]);
    ClearTarget(motion.M.target[1]);
    motion.warm = 2;
  }

  {
    SavedViewport saved;
    for (int k = 0; k < 2; ++k) {
      physics.P.target[k].Release();
      physics.V[k].Release();
      if (!physics.P.target[k].Initialise(w, h, GL_RGBA16F) || !physics.V[k].Initialise(w, h, GL_RGBA16F))
        return false;
      if (k == 0 && fx_.genericInertia) {
        physics.I.Release();
        if (!physics.I.Initialise(w, h, GL_RGBA16F)) return false;
      }
      ClearTarget(physics.P.target[k]);
      ClearTarget(physics.V[k]);
    }
    physics.G.Release();
    if (!physics.G.Initialise(w, h, GL_RGBA32F)) return false;
    for (int k = 0; k < 2; ++k) {
      physics.PV[k].Release();
      // PV[k] attaches P target k and V[k], so it is made only after both are allocated.
      if (!physics.PV[k].Attach(physics.P.target[k], physics.V[k])) return false;
    }
  }
  physics.warm = 2;
  physics.fieldClock = -1.0;
  return true;
}

}  // namespace kyx
