// The motion field: frame-to-frame change of the frame input, decaying over
// time, at the field size.
#pragma once

#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "core/TargetPair.h"

namespace kyx {

class MotionStage {
 public:
  bool Init();
  void Release();
  // Makes the pair anew at the field size, cleared; true when both were made.
  // The targets at `field`: made anew, their state cleared and the warm-up
  // restarted, unless they already exist at that size.
  bool Ensure(Size2 field);
  bool TargetsExist() const { return field_.BothExist(); }

  // Returns the newest motion field.
  GLuint Run(const FrameContext& frame, GLuint frameInput);

  const ffglex::FFGLShader& Program() const { return program_; }
  const TargetPair& Field() const { return field_; }
  int Warm() const { return warm_; }

 private:
  ffglex::FFGLShader program_;
  TargetPair field_;
  int warm_ = 0;
};

}  // namespace kyx
