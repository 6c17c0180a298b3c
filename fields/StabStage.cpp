/*
 * Keeps a stabilised copy of the host input and, when wanted, a motion reveal history beside it.
 * Init compiles four variants of one stabiliser source: with or without a person matte, and for a
 * target of the input's allocated size or not. Run picks one variant per frame, blends the input
 * with the newest stabilised member into the other, and returns the result. It then runs the
 * reveal pass on the current and previous stabilised members. Ensure must size the pair first; the
 * reveal program and targets are made on the first frame that wants them.
 */
#include "fields/StabStage.h"

#include <algorithm>
#include <string>

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/ShaderAssembly.h"
#include "core/TextureUnits.h"

namespace kyx {

namespace {

std::string MatteDefines(const char* more) { return WithMatteSampling(std::string(more) + "#define FX_MATTE\n"); }

}  // namespace

bool StabStage::Init() {
  return CompileFrameworkProgram(program_, "stab.glsl") &&
         CompileFrameworkProgram(sameSizeProgram_, "stab.glsl", kStabSameSizeDefine) &&
         CompileFrameworkProgram(matteProgram_, "stab.glsl", MatteDefines("").c_str()) &&
         CompileFrameworkProgram(matteSameSizeProgram_, "stab.glsl", MatteDefines(kStabSameSizeDefine).c_str());
}

void StabStage::Release() {
  program_.FreeGLResources();
  sameSizeProgram_.FreeGLResources();
  matteProgram_.FreeGLResources();
  matteSameSizeProgram_.FreeGLResources();
  revealProgram_.FreeGLResources();
  stab_.Release();
  reveal_.Release();
  size_ = {};
  ran_ = false;
  revealRan_ = false;
  revealFailed_ = false;
}

Size2 StabStage::SizeFor(const FrameContext& f) {
  // The max with 1 keeps a zero allocation from giving an empty target; a 1920×1080 input rendered
  // reduced at 960×540 is kept at 960×540.
  Size2 size{std::max(1, f.input.allocatedWidth), std::max(1, f.input.allocatedHeight)};
  if (f.Reduced()) {
    size.width = std::min(size.width, f.render.width);
    size.height = std::min(size.height, f.render.height);
  }
  return size;
}

bool StabStage::Ensure(Size2 size) {
  // Remaking the pair also drops the reveal history, which is made at size_ and would no longer
  // match.
  if (size == size_ && stab_.BothExist()) return true;
  stab_.Release();
  reveal_.Release();
  size_ = size;
  warm_ = 2;
  revealWarm_ = 2;
  // On failure both members are released, so BothExist stays false and Run passes the host input
  // through.
  if (!stab_.target[0].Initialise(size.width, size.height, GL_RGBA8) ||
      !stab_.target[1].Initialise(size.width, size.height, GL_RGBA8)) {
    stab_.Release();
    return false;
  }
  return true;
}

StabOutputs StabStage::Run(const FrameContext& f) {
  StabOutputs out;
  out.frameInput = f.input.texture;
  const FrameParams& p = f.params;
  const bool active = Active(p);
  // Inactive frames clear both ran flags, so the next active frame restarts both warm-ups.
  if (!active) {
    ran_ = false;
    revealRan_ = false;
  } else {
    // After one or more inactive frames the stored history no longer follows the input, so both
    // warm-ups start over.
    if (!ran_) {
      warm_ = 2;
      revealWarm_ = 2;
    }
    // The reveal warm-up alone restarts when the reveal is wanted again after a frame without it.
    if (p.revealWanted && !revealRan_) revealWarm_ = 2;
    ran_ = true;
    revealRan_ = p.revealWanted;

    // Without the pair (Ensure failed or was not called), out keeps the host's texture.
    if (stab_.BothExist()) {
      {
        ScopedPassTarget target(f, stab_.Other());
        // The same-size variant is chosen only when size_ equals the input's allocation exactly; a
        // reduced render that shrank size_ uses the other variant.
        const bool sameSize = size_.width == f.input.allocatedWidth && size_.height == f.input.allocatedHeight;
        const bool matte = f.input.matte != 0;
        ffglex::FFGLShader& shader = matte ? (sameSize ? matteSameSizeProgram_ : matteProgram_)
                                           : (sameSize ? sameSizeProgram_ : program_);
        ffglex::ScopedShaderBinding program(shader.GetGLID());
        BindUnit(shader, "inputTexture", units::Pass(0), f.input.texture);
        BindUnit(shader, "prevTex", units::Pass(1), stab_.Newest().GetTextureId());
        shader.Set("amin", f.aminBase);
        shader.Set("warm", WarmFlag(warm_));
        if (matte) {
          BindUnit(shader, "matte", units::Pass(2), f.input.matte);
          const float* r = f.input.matteRegion;
          shader.Set("matteRegion", r[0], r[1], r[2], r[3]);
          shader.Set("maxUV", f.input.maxUV[0], f.input.maxUV[1]);
        }
        f.quad->Draw();
        // The matte takes a third unit, hence three units to unbind with it.
        UnbindUnits(matte ? 3 : 2);
      }
      // RunReveal reads Newest as this frame and Other as the previous one, so it must follow this
      // Advance.
      out.frameInput = stab_.Advance(warm_);
      if (p.revealWanted) RunReveal(f);
    }
  }
  // The newest reveal history is reported even on frames where the reveal did not run, as long as
  // its targets exist.
  if (reveal_.Newest().Exists()) out.reveal = reveal_.Newest().GetTextureId();
  return out;
}

void StabStage::RunReveal(const FrameContext& f) {
  // Once a compile has failed the reveal stays off; only Release clears revealFailed_.
  if (revealFailed_) return;
  if (!revealProgram_.IsReady() && !CompileFrameworkProgram(revealProgram_, revealSetup_.programFile)) {
    revealFailed_ = true;
    return;
  }
  // The targets are made at size_ on first use, and again after Ensure dropped them for a new
  // size.
  if (!reveal_.BothExist()) {
    reveal_.Release();
    revealWarm_ = 2;
    if (!reveal_.target[0].Initialise(size_.width, size_.height, GL_RGBA8) ||
        !reveal_.target[1].Initialise(size_.width, size_.height, GL_RGBA8)) {
      reveal_.Release();
      return;
    }
  }

  {
    ScopedPassTarget target(f, reveal_.Other());
    ffglex::ScopedShaderBinding program(revealProgram_.GetGLID());
    BindUnit(revealProgram_, "curTex", units::Pass(0), stab_.Newest().GetTextureId());
    BindUnit(revealProgram_, "prevTex", units::Pass(1), stab_.Other().GetTextureId());
    BindUnit(revealProgram_, "histTex", units::Pass(2), reveal_.Newest().GetTextureId());
    revealProgram_.Set("texel", 1.0f / size_.width, 1.0f / size_.height);
    // The threshold falls as sensitivity rises: sensitivity 0 gives 0.14, and 1 gives 0.03.
    revealProgram_.Set("thr", 0.14f - 0.11f * f.params.motionSens);
    revealProgram_.Set("decay", PerFrameFactor(f.params.motionDecay, f.previousStep));
    // The warm uniform is 1 only when both warm-ups have run out, so a restarted stabiliser also
    // holds the reveal back.
    revealProgram_.Set("warm", revealWarm_ == 0 && warm_ == 0 ? 1.0f : 0.0f);
    f.quad->Draw();
    UnbindUnits(3);
  }
  reveal_.Advance(revealWarm_);
}

}  // namespace kyx
