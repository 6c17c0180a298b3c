/*
 * Builds the mask field each frame. Run draws the raw mask into work A; with motion, the same draw
 * also writes the motion pair's older member through a joined framebuffer. It then blurs A into B
 * horizontally and back into A vertically. Finally it blends A with the newest field into the
 * pair's other member and advances the pair. Init fixes whether the mask program carries the
 * motion code. Ensure makes the targets, and AttachMotion joins work A with each motion member; it
 * must follow any Ensure that remade the targets, because Ensure releases those joins.
 */
#include "fields/MaskStage.h"

#include <string>

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"
#include "instrumentation/PassDetail.h"

namespace kyx {

bool MaskStage::Init(bool withMotion) {
  withMotion_ = withMotion;
  // Without motion the mask program gets no extra defines (nullptr); with it, it gets
  // MotionStage's defines and motion source.
  const std::string maskDefines = withMotion ? MotionStage::MaskProgramDefines() : std::string();
  // The && chain stops at the first failed compile, so a false return can leave the later programs
  // uncompiled.
  return CompileFrameworkProgram(maskProgram_, "mask.glsl", withMotion ? maskDefines.c_str() : nullptr) &&
         CompileFrameworkProgram(blurProgram_, "blur.glsl") &&
         CompileFrameworkProgram(stabiliserProgram_, "field_stabiliser.glsl");
}

void MaskStage::Release() {
  maskProgram_.FreeGLResources();
  blurProgram_.FreeGLResources();
  stabiliserProgram_.FreeGLResources();
  withMotionTargets_[0].Release();
  withMotionTargets_[1].Release();
  work_[0].Release();
  work_[1].Release();
  field_.Release();
  size_ = {};
}

bool MaskStage::Ensure(Size2 field) {
  // Both work targets and both field members must exist at the recorded size; otherwise everything
  // is remade.
  if (OwnTargetsExist() && size_ == field) return true;
  const int w = field.width, h = field.height;
  // The joined motion framebuffers refer to work A, which is remade below, so they are released
  // here and left for AttachMotion to rebuild.
  withMotionTargets_[0].Release();
  withMotionTargets_[1].Release();
  work_[0].Release();
  work_[1].Release();
  if (!work_[0].Initialise(w, h, GL_RGBA16F) || !work_[1].Initialise(w, h, GL_RGBA16F)) return false;
  field_.target[0].Release();
  if (!field_.target[0].Initialise(w, h, GL_RGBA16F)) return false;
  field_.target[1].Release();
  if (!field_.target[1].Initialise(w, h, GL_RGBA16F)) return false;
  // size_ is recorded only once every target was made, so a failure leaves the old size and the
  // next call tries again.
  size_ = field;
  // The warm-up restarts with the new targets; Run hands it to the stabiliser as its warm uniform.
  warm_ = 2;
  return true;
}

bool MaskStage::AttachMotion(const MotionStage& motion) {
  const TargetPair& pair = motion.Field();
  // Join k pairs work A with motion member k, so Run can pick the framebuffer from the motion
  // pair's index.
  for (int k = 0; k < 2; ++k) {
    withMotionTargets_[k].Release();
    if (!withMotionTargets_[k].Attach(work_[0], pair.target[k])) return false;
  }
  return true;
}

GLuint MaskStage::Run(const FrameContext& f, GLuint frameInput, MotionStage* motion) {
  ffglex::FFGLFBO& a = work_[0];
  ffglex::FFGLFBO& b = work_[1];
  // A stage initialised without motion ignores a passed motion stage, because its mask program was
  // compiled without the motion code.
  if (!withMotion_) motion = nullptr;
  // With motion one pass writes both fields; its time is the mask_motion pass's.
  BeginPassDetail(motion ? kDetailMaskMotion : kDetailMask);
  {
    // Output 1 goes to the member of the motion pair that is not the newest.
    const DualTarget& both = withMotionTargets_[motion ? motion->Field().index ^ 1 : 0];
    // Without motion the pass draws into work A alone; with it, e.g. a motion index of 1 selects
    // withMotionTargets_[0]. The size comes from A, which both joins share.
    ScopedPassTarget target(f, motion ? both.GetGLID() : a.GetGLID(), a.GetWidth(), a.GetHeight());
    ffglex::ScopedShaderBinding program(maskProgram_.GetGLID());
    BindUnit(maskProgram_, "inputTexture", units::Pass(0), frameInput);
    maskProgram_.Set("maxUV", f.input.maxUV[0], f.input.maxUV[1]);
    maskProgram_.Set("fieldTexel", f.fieldTexel[0], f.fieldTexel[1]);
    maskProgram_.Set("maskMode", f.params.maskMode);
    maskProgram_.Set("lumaKey", f.params.lumaKey);
    // The motion history takes the unit after the input, which is why two units are unbound with
    // motion.
    if (motion) motion->SetUniforms(maskProgram_, f, units::Pass(1));
    f.quad->Draw();
    UnbindUnits(motion ? 2 : 1);
  }
  // Advancing right after the draw keeps the order MotionStage asks for: SetUniforms before the
  // writing pass, Advance after it.
  if (motion) motion->Advance();
  {
    ffglex::ScopedShaderBinding program(blurProgram_.GetGLID());
    BeginPassDetail(kDetailBlurH);
    {
      ScopedPassTarget target(f, b);
      BindUnit(blurProgram_, "src", units::Pass(0), a.GetTextureId());
      blurProgram_.Set("dir", 1.0f / kFieldWidth, 0.0f);
      blurProgram_.Set("passIndex", 0.0f);
      f.quad->Draw();
    }
    BeginPassDetail(kDetailBlurV);
    {
      ScopedPassTarget target(f, a);
      BindUnit(blurProgram_, "src", units::Pass(0), b.GetTextureId());
      blurProgram_.Set("dir", 0.0f, 1.0f / f.field.height);
      blurProgram_.Set("passIndex", 1.0f);
      f.quad->Draw();
    }
    UnbindUnits(1);
  }
  BeginPassDetail(kDetailFieldStabiliser);
  {
    // The stabiliser reads the newest field as prevTex and writes the other member, so it never
    // reads the target it draws into.
    ScopedPassTarget target(f, field_.Other());
    ffglex::ScopedShaderBinding program(stabiliserProgram_.GetGLID());
    BindUnit(stabiliserProgram_, "curTex", units::Pass(0), a.GetTextureId());
    BindUnit(stabiliserProgram_, "prevTex", units::Pass(1), field_.Newest().GetTextureId());
    stabiliserProgram_.Set("amin", f.params.edgeSmooth > 0.001f ? f.aminBase : 1.0f);
    stabiliserProgram_.Set("warm", WarmFlag(warm_));
    f.quad->Draw();
    UnbindUnits(2);
  }
  EndPassDetail();
  // Returns the newest field once the pair has advanced with the warm-up count.
  return field_.Advance(warm_);
}

}  // namespace kyx
