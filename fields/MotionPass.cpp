/*
 * Updates the motion field on FXBase's pair in one pass at the field size. The pass reads the
 * frame input and the newest member and writes the other. It then flips the pair so the result is
 * newest, and counts down the warm-up.
 */
#include <algorithm>

#include "framework/FXBase.h"
#include "core/PassHelpers.h"
#include "instrumentation/PassDetail.h"

namespace kyx {

void FXBase::RunMotionPass(FrameValues& f) {
  MotionFieldState& motion = fx_.motionField;
  // Decay is clamped to 0–0.999 before its per-frame conversion by the previous frame step; for
  // example, a parameter of 1.2 is used as 0.999.
  const double decay = std::clamp(static_cast<double>(ParamValue("Motion_Decay", 0.9f)), 0.0, 0.999);
  glViewport(0, 0, f.field.width, f.field.height);
  BeginPassDetail(kDetailMotion);
  {
    ffglex::ScopedFBOBinding target(motion.M.Other().GetGLID());
    ffglex::ScopedShaderBinding program(motion.program.GetGLID());
    BindUnit(motion.program, "inputTexture", 0, f.frameInput);
    BindUnit(motion.program, "prevTex", 1, motion.M.Newest().GetTextureId());
    motion.program.Set("maxUV", f.maxUV[0], f.maxUV[1]);
    motion.program.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
    motion.program.Set("sens", ParamValue("Motion_Sens", 0.5f));
    motion.program.Set("decay", PerFrameFactor(decay, f.dtPrev));
    motion.program.Set("warm", WarmFlag(motion.warm));
    Quad().Draw();
    UnbindUnit(1);
    UnbindUnit(0);
  }
  EndPassDetail();
  motion.M.Flip();
  CountDown(motion.warm);
}

}  // namespace kyx
