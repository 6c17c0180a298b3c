// The person matte: the segmentation network run on the host's input, the
// region it looks at chosen by the framing, and the input cut out by the
// matte (or the matte itself, for checking).
#pragma once

#include <string>

#include "ffgl/GlApi.h"

#include "core/FrameContext.h"
#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "matte/PersonFraming.h"
#include "matte/SegmentationNetwork.h"

namespace kyx {

enum class MatteFraming { WholePicture = 0, FollowPerson = 1 };
enum class MatteView { CutOut = 0, Matte = 1 };

// Which program draws the network's input (tests point it elsewhere).
struct MatteSetup {
  const char* inputProgramFile = "matte_network_input.glsl";
};

class MatteStage {
 public:
  // Compiles the programs and uploads the weights (shared by every instance in
  // this GL context). A failure is logged once and leaves the stage off; the
  // caller goes on without a matte. Available() tells.
  void Init();
  void Release();
  bool Available() const { return available_; }
  void Configure(const MatteSetup& setup) { setup_ = setup; }

  // Runs the network once for this frame on the frame's input with the
  // framing, keeping the matte for the draws below. False when the stage is
  // off or a target could not be made this frame.
  bool Run(const FrameContext& frame, MatteFraming framing);

  // Tells the stage a frame went by without the matte: its framing starts
  // again from the whole picture when it next runs.
  void Pause();

  // Draws into the bound framebuffer over the current viewport: the input
  // premultiplied by the matte (CutOut) or the matte as opaque grey (Matte).
  void Draw(const FrameContext& frame, MatteView view);

  // The input premultiplied by the matte in a target of the input's allocated
  // size, read with the input's maxUV; 0 when it could not be made.
  GLuint CutOutTexture(const FrameContext& frame);

  // This frame's matte, for a pass that cuts the input out itself: a 256×256
  // texture over Region() (matte_sample.glsl reads it); 0 when it did not run.
  GLuint MatteTexture() const { return ran_ ? network_->OutputTexture() : 0; }
  // The region the last run looked at, in picture coordinates.
  const PictureRegion& Region() const { return region_; }
  const SegmentationNetwork* Network() const { return network_; }

 private:
  struct CutOutProgram {
    ffglex::FFGLShader shader;
    GLint inputTexture = -1, matte = -1, maxUV = -1, region = -1, viewOrigin = -1;
  };

  bool CompileCutOut(CutOutProgram& program, const char* defines);
  void TurnOff(const std::string& reason);
  bool EnsureFrameTargets(std::string& error);
  void DrawNetworkInput(const FrameContext& frame);
  bool ReadObservation();
  void StartObservation(const FrameContext& frame);
  void DrawCutOut(CutOutProgram& program, const FrameContext& frame);
  float StepFrom(double hostTime);

  MatteSetup setup_;
  bool available_ = false;
  SegmentationNetwork* network_ = nullptr;  // shared, see SharedNetwork.h

  ffglex::FFGLShader inputProgram_;
  GLint inputTexture_ = -1, visibleSize_ = -1, inputRegion_ = -1;
  ffglex::FFGLShader coarseProgram_;
  GLint coarseMatte_ = -1;
  CutOutProgram drawCutOut_, drawMatte_, sameSizeCutOut_;
  CutOutProgram pictureSizeCutOut_;  // drawn when the viewport has the picture's size

  ffglex::FFGLFBO coarse_;       // 32 × 32 RGBA8, the framing's observation
  GLuint readback_[2] = {0, 0};  // pixel-pack buffers, read a frame after they are filled
  PictureRegion readbackRegion_[2] = {kWholePicture, kWholePicture};
  bool readbackFilled_[2] = {false, false};
  int readbackIndex_ = 0;
  CoarseMatte observed_{};

  ffglex::FFGLFBO cutOut_;
  PersonFraming framing_;
  MatteFraming lastFraming_ = MatteFraming::WholePicture;
  PictureRegion region_ = kWholePicture;
  double lastHostTime_ = 0.0;
  bool hasHostTime_ = false;
  bool ran_ = false;  // the network ran this frame and its output is the instance's
  bool paused_ = false;
};

}  // namespace kyx
