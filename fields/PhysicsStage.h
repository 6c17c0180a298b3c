// Body physics: P holds velocity and displacement, V the spring velocity and
// the signal it was measured on; both indexed by P's index. One pass writes
// P[k] and V[k] together through PV[k]; the preparation pass before it fills
// G with the tracking signal's gradient and change per texel and S with what
// the neighbour spread reads (the mask field's g and a, P's velocity).
#pragma once

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "core/DualTarget.h"
#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "core/TargetPair.h"

namespace kyx {

class PhysicsStage {
 public:
  bool Init();
  void Release();
  // Makes every target anew at the field size, P and V cleared; true when all were made.
  // The targets at `field`: made anew, their state cleared and the warm-up
  // restarted, unless they already exist at that size.
  bool Ensure(Size2 field);
  bool TargetsExist() const;

  // Returns the newest P.
  GLuint Run(const FrameContext& frame, GLuint maskField);

  const TargetPair& Body() const { return body_; }
  const ffglex::FFGLFBO& Spring(int k) const { return spring_[k]; }
  const ffglex::FFGLFBO& Prep() const { return prep_; }
  const ffglex::FFGLFBO& Spread() const { return spread_; }
  int Warm() const { return warm_; }

 private:
  ffglex::FFGLShader prepProgram_;
  ffglex::FFGLShader program_;
  TargetPair body_;              // P
  ffglex::FFGLFBO spring_[2];    // V
  DualTarget bodyAndSpring_[2];  // PV
  ffglex::FFGLFBO prep_;         // G, RGBA32F
  ffglex::FFGLFBO spread_;       // S
  DualTarget prepAndSpread_;     // GS
  int warm_ = 0;
};

}  // namespace kyx
