// The mask field: the raw mask of the frame input, blurred in two passes and
// stabilised against the previous field.
#pragma once

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "core/TargetPair.h"

namespace kyx {

class MaskStage {
 public:
  bool Init();
  void Release();
  // Makes the targets anew at the field size; true when all were made.
  // The targets at `field`: made anew, their state cleared and the warm-up
  // restarted, unless they already exist at that size.
  bool Ensure(Size2 field);
  bool TargetsExist() const { return work_[0].Exists() && work_[1].Exists() && field_.BothExist(); }

  // Returns the newest field.
  GLuint Run(const FrameContext& frame, GLuint frameInput);

  const TargetPair& Field() const { return field_; }
  const ffglex::FFGLFBO& Work(int k) const { return work_[k]; }
  // The field size the targets were last made for; 0 × 0 after Release.
  Size2 Size() const { return size_; }
  int Warm() const { return warm_; }

 private:
  ffglex::FFGLShader maskProgram_;
  ffglex::FFGLShader blurProgram_;
  ffglex::FFGLShader stabiliserProgram_;
  ffglex::FFGLFBO work_[2];  // raw mask and blurs: A, B
  TargetPair field_;
  int warm_ = 2;
  Size2 size_;
};

}  // namespace kyx
