// The mask field: the raw mask of the frame input, blurred in two passes and
// stabilised against the previous field. With motion, its first pass also
// writes the motion field, from the same reads of the input.
#pragma once

#include "ffgl/ffglex/FFGLFBO.h"
#include "core/DualTarget.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "core/TargetPair.h"
#include "fields/MotionStage.h"

namespace kyx {

class MaskStage {
 public:
  // With `withMotion` the first pass writes the motion field too (Run's `motion`).
  bool Init(bool withMotion = false);
  void Release();
  // Makes the targets anew at the field size; true when all were made.
  // The targets at `field`: made anew, their state cleared and the warm-up
  // restarted, unless they already exist at that size.
  bool Ensure(Size2 field);
  bool TargetsExist() const {
    return OwnTargetsExist() && (!withMotion_ || (withMotionTargets_[0].Exists() && withMotionTargets_[1].Exists()));
  }
  // With motion, after Ensure and motion.Ensure at the same size: the two
  // framebuffers through which the first pass writes the raw mask and a member
  // of the motion pair, made anew.
  bool AttachMotion(const MotionStage& motion);

  // Returns the newest field. With motion (Init's `withMotion`, after
  // AttachMotion) it also writes motion's next field and advances it.
  GLuint Run(const FrameContext& frame, GLuint frameInput, MotionStage* motion = nullptr);

  const ffglex::FFGLShader& Program() const { return maskProgram_; }

  const TargetPair& Field() const { return field_; }
  const ffglex::FFGLFBO& Work(int k) const { return work_[k]; }
  // The field size the targets were last made for; 0 × 0 after Release.
  Size2 Size() const { return size_; }
  int Warm() const { return warm_; }

 private:
  bool OwnTargetsExist() const { return work_[0].Exists() && work_[1].Exists() && field_.BothExist(); }

  ffglex::FFGLShader maskProgram_;
  ffglex::FFGLShader blurProgram_;
  ffglex::FFGLShader stabiliserProgram_;
  ffglex::FFGLFBO work_[2];  // raw mask and blurs: A, B
  TargetPair field_;
  DualTarget withMotionTargets_[2];  // work A and motion pair member k
  bool withMotion_ = false;
  int warm_ = 2;
  Size2 size_;
};

}  // namespace kyx
