// The inertia pre-filter of big outputs: the body displacement low-passed
// once per frame at the field size, so the main program reads one texel
// instead of filtering per output pixel.
#pragma once

#include <string>

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameContext.h"
#include "core/FrameSizes.h"

namespace kyx {

class InertiaStage {
 public:
  // What follows the #version line of the pre-filter: the disc it shares with the main program.
  static std::string ProgramDefines();
  bool Init();
  void Release();
  // The targets at `field`: made anew, their state cleared and the warm-up
  // restarted, unless they already exist at that size.
  bool Ensure(Size2 field);
  bool TargetsExist() const { return target_.Exists(); }

  // Returns the filtered field.
  GLuint Run(const FrameContext& frame, GLuint physicsField);

  const ffglex::FFGLFBO& Target() const { return target_; }

 private:
  ffglex::FFGLShader program_;
  ffglex::FFGLFBO target_;  // I
};

}  // namespace kyx
