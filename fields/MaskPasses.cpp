/*
 * Runs the mask field chain on FXBase's state at the field size. The mask program writes the raw
 * mask of the frame input into A. A two-pass blur goes from A into B horizontally, then from B
 * back into A vertically. The stabiliser then blends A with the newest F into F's other member.
 * Flipping F afterwards makes that result the newest member for the next frame and for any reader
 * after this call.
 */
#include "framework/FXBase.h"
#include "core/PassHelpers.h"
#include "instrumentation/PassDetail.h"

namespace kyx {

void FXBase::RunFieldPasses(FrameValues& f) {
  MaskFieldState& mask = fx_.mask;
  // Every pass below draws into a field-size target, so the viewport is set once here for all four
  // draws.
  glViewport(0, 0, f.field.width, f.field.height);
  BeginPassDetail(kDetailMask);
  {
    ffglex::ScopedFBOBinding target(mask.A.GetGLID());
    ffglex::ScopedShaderBinding program(mask.maskProgram.GetGLID());
    BindUnit(mask.maskProgram, "inputTexture", 0, f.frameInput);
    mask.maskProgram.Set("maxUV", f.maxUV[0], f.maxUV[1]);
    mask.maskProgram.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
    mask.maskProgram.Set("maskMode", f.maskMode);
    mask.maskProgram.Set("lumaKey", f.lumaKey);
    Quad().Draw();
    UnbindUnit(0);
  }
  {
    ffglex::ScopedShaderBinding program(mask.blurProgram.GetGLID());
    BeginPassDetail(kDetailBlurH);
    {
      ffglex::ScopedFBOBinding target(mask.B.GetGLID());
      BindUnit(mask.blurProgram, "src", 0, mask.A.GetTextureId());
      mask.blurProgram.Set("dir", 1.0f / kFieldWidth, 0.0f);
      mask.blurProgram.Set("passIndex", 0.0f);
      Quad().Draw();
    }
    BeginPassDetail(kDetailBlurV);
    {
      ffglex::ScopedFBOBinding target(mask.A.GetGLID());
      BindUnit(mask.blurProgram, "src", 0, mask.B.GetTextureId());
      mask.blurProgram.Set("dir", 0.0f, 1.0f / f.field.height);
      mask.blurProgram.Set("passIndex", 1.0f);
      Quad().Draw();
    }
    UnbindUnit(0);
  }
  BeginPassDetail(kDetailFieldStabiliser);
  {
    ffglex::ScopedFBOBinding target(mask.F.Other().GetGLID());
    ffglex::ScopedShaderBinding program(mask.stabiliserProgram.GetGLID());
    BindUnit(mask.stabiliserProgram, "curTex", 0, mask.A.GetTextureId());
    BindUnit(mask.stabiliserProgram, "prevTex", 1, mask.F.Newest().GetTextureId());
    // Edge smoothing at or below 0.001 counts as off and passes amin 1 instead of the frame's base
    // value.
    mask.stabiliserProgram.Set("amin", f.edgeSmooth > 0.001f ? f.aminBase : 1.0f);
    mask.stabiliserProgram.Set("warm", WarmFlag(mask.warm));
    Quad().Draw();
    UnbindUnit(1);
    UnbindUnit(0);
  }
  EndPassDetail();
  // The flip must come after the draw: until then Newest has to stay last frame's field, which
  // prevTex read while Other was written.
  mask.F.Flip();
  CountDown(mask.warm);
}

}  // namespace kyx
