#include <algorithm>
#include <cmath>

#include "framework/FXBase.h"
#include "core/PassHelpers.h"

namespace kyx {

void FXBase::RunStabStage(FrameValues& f) {
  StabState& stab = fx_.stab;
  RevealState& reveal = fx_.revealField;

  const bool active = (f.person && f.edgeSmooth > 0.001f) || f.revealWanted;
  if (!active) {
    stab.ran = false;
    reveal.ran = false;
    return;
  }
  if (!stab.ran) {
    stab.warm = 2;
    reveal.warm = 2;
  }
  if (f.revealWanted && !reveal.ran) reveal.warm = 2;
  stab.ran = true;
  reveal.ran = f.revealWanted;

  Size2 size{std::max(1, f.allocatedWidth), std::max(1, f.allocatedHeight)};
  if (f.scale < 0.999f) {
    size.width = std::min(size.width, f.render.width);
    size.height = std::min(size.height, f.render.height);
  }
  if (size != stab.size || !stab.S.target[0].Exists()) {
    stab.S.Release();
    reveal.R.Release();
    stab.size = size;
    stab.warm = 2;
    reveal.warm = 2;
    if (!stab.S.target[0].Initialise(size.width, size.height, GL_RGBA8) ||
        !stab.S.target[1].Initialise(size.width, size.height, GL_RGBA8)) {
      stab.S.Release();
      return;
    }
  }

  {
    ffglex::ScopedFBOBinding target(stab.S.Other().GetGLID());
    glViewport(0, 0, size.width, size.height);
    const bool sameSize = size.width == f.allocatedWidth && size.height == f.allocatedHeight;
    ffglex::FFGLShader& shader = sameSize ? stab.sameSizeProgram : stab.program;
    ffglex::ScopedShaderBinding program(shader.GetGLID());
    BindUnit(shader, "inputTexture", 0, f.hostInput);
    BindUnit(shader, "prevTex", 1, stab.S.Newest().GetTextureId());
    shader.Set("amin", f.aminBase);
    shader.Set("warm", WarmFlag(stab.warm));
    Quad().Draw();
    UnbindUnit(1);
    UnbindUnit(0);
  }
  stab.S.Flip();
  CountDown(stab.warm);
  f.frameInput = stab.S.Newest().GetTextureId();

  if (f.revealWanted) RunRevealPass(f);
}

void FXBase::RunRevealPass(FrameValues& f) {
  StabState& stab = fx_.stab;
  RevealState& reveal = fx_.revealField;
  if (reveal.failed) return;
  if (!reveal.program.IsReady() && !CompileFramework(reveal.program, "reveal_history.glsl")) {
    reveal.failed = true;
    return;
  }
  if (!reveal.R.BothExist()) {
    reveal.R.Release();
    reveal.warm = 2;
    if (!reveal.R.target[0].Initialise(stab.size.width, stab.size.height, GL_RGBA8) ||
        !reveal.R.target[1].Initialise(stab.size.width, stab.size.height, GL_RGBA8)) {
      reveal.R.Release();
      return;
    }
  }

  const float sens = ParamValue("Motion_Sens", 0.6f);
  const double decay = std::clamp(static_cast<double>(ParamValue("Motion_Decay", 0.92f)), 0.0, 0.999);
  {
    ffglex::ScopedFBOBinding target(reveal.R.Other().GetGLID());
    glViewport(0, 0, stab.size.width, stab.size.height);
    ffglex::ScopedShaderBinding program(reveal.program.GetGLID());
    BindUnit(reveal.program, "curTex", 0, stab.S.Newest().GetTextureId());
    BindUnit(reveal.program, "prevTex", 1, stab.S.Other().GetTextureId());
    BindUnit(reveal.program, "histTex", 2, reveal.R.Newest().GetTextureId());
    reveal.program.Set("texel", 1.0f / stab.size.width, 1.0f / stab.size.height);
    reveal.program.Set("thr", 0.14f - 0.11f * sens);
    reveal.program.Set("decay", PerFrameFactor(decay, f.dtPrev));
    reveal.program.Set("warm", reveal.warm == 0 && stab.warm == 0 ? 1.0f : 0.0f);
    Quad().Draw();
    UnbindUnit(2);
    UnbindUnit(1);
    UnbindUnit(0);
  }
  reveal.R.Flip();
  CountDown(reveal.warm);
}

}  // namespace kyx
