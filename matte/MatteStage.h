// The person matte: the segmentation network run on the host's input, the
// region it looks at chosen by the framing, and the input cut out by the
// matte (or the matte itself, for checking).
#pragma once

#include "ffgl/GlApi.h"

#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace kyx {

enum class MatteFraming { WholePicture = 0, FollowPerson = 1 };
enum class MatteView { CutOut = 0, Matte = 1 };

class MatteStage {
 public:
  // Compiles the programs and uploads the weights (shared by every instance in
  // this GL context). A failure is logged once and leaves the stage off; the
  // caller goes on without a matte. Always returns; Available() tells.
  void Init();
  void Release();
  bool Available() const { return available_; }

  // Runs the network once for this frame on `input` with the framing, keeping
  // the matte for the draws below. False when the stage is off or a target
  // could not be made this frame.
  bool Run(const FrameInput& input, MatteFraming framing, double hostTime, const ffglex::FFGLScreenQuad& quad);

  // Draws into the bound framebuffer over the current viewport: the input
  // premultiplied by the matte (CutOut) or the matte as opaque grey (Matte).
  void Draw(const FrameInput& input, MatteView view, const ffglex::FFGLScreenQuad& quad);

  // The input premultiplied by the matte in a target of the input's allocated
  // size, read with the input's maxUV; 0 when it could not be made.
  GLuint CutOutTexture(const FrameInput& input, const ffglex::FFGLScreenQuad& quad);

 private:
  bool available_ = false;
  ffglex::FFGLFBO cutOut_;
};

}  // namespace kyx
