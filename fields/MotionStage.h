// The motion field: frame-to-frame change of the frame input, decaying over
// time, at the field size. The mask pass writes it (the two share their reads
// of the input); this stage keeps the pair, its warm-up and its uniforms.
#pragma once

#include <string>

#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "core/TargetPair.h"

namespace kyx {

class MotionStage {
 public:
  // The defines that make the mask program write the motion field too.
  static std::string MaskProgramDefines();

  void Release();
  // Makes the pair anew at the field size, cleared; true when both were made.
  // The targets at `field`: made anew, their state cleared and the warm-up
  // restarted, unless they already exist at that size.
  bool Ensure(Size2 field);
  bool TargetsExist() const { return field_.BothExist(); }

  // Before the pass that writes the pair's older member: the history on
  // texture unit `unit` and the motion uniforms of `program` (bound).
  void SetUniforms(ffglex::FFGLShader& program, const FrameContext& frame, GLuint unit) const;
  // After that pass: returns the newest motion field.
  GLuint Advance() { return field_.Advance(warm_); }

  const TargetPair& Field() const { return field_; }
  int Warm() const { return warm_; }

 private:
  TargetPair field_;
  int warm_ = 0;
};

}  // namespace kyx
