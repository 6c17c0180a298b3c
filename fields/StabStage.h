// The input stabiliser and the motion reveal history: a stabilised copy of
// the host's input at its allocated size (or the reduced render size), and
// the reveal history kept beside it.
#pragma once

#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameContext.h"
#include "core/FrameSizes.h"
#include "core/TargetPair.h"

namespace kyx {

// Compiled into the stabiliser's second variant, for a target of the input's allocated size.
inline constexpr const char* kStabSameSizeDefine = "#define FX_SAME_SIZE\n";

// Which program the reveal pass compiles on its first frame.
struct RevealSetup {
  const char* programFile = "reveal_history.glsl";
};

struct StabOutputs {
  GLuint frameInput = 0;  // the stabilised input, or the host's when the pass did not draw
  GLuint reveal = 0;      // the newest reveal history, 0 while there is none
};

class StabStage {
 public:
  bool Init();
  void Release();
  void Configure(const RevealSetup& setup) { revealSetup_ = setup; }

  // The stabilised pair at `size`: made anew, the reveal history dropped and
  // both warm-ups restarted, unless the pair already exists at that size.
  bool Ensure(Size2 size);
  // The size the stabilised input is kept at: the input's allocated size, no
  // larger than the render size when the frame renders reduced.
  static Size2 SizeFor(const FrameContext& frame);

  // Draws when Active and the targets exist (see Ensure).
  StabOutputs Run(const FrameContext& frame);
  // Whether the stab pass draws this frame (else later passes read the input as it is).
  static bool Active(const FrameParams& params) {
    return (params.person && params.edgeSmooth > 0.001f) || params.revealWanted;
  }

  const ffglex::FFGLShader& SameSizeProgram() const { return sameSizeProgram_; }
  const ffglex::FFGLShader& RevealProgram() const { return revealProgram_; }
  const TargetPair& Stabilised() const { return stab_; }
  Size2 Size() const { return size_; }
  int Warm() const { return warm_; }
  bool Ran() const { return ran_; }
  const TargetPair& RevealHistory() const { return reveal_; }
  int RevealWarm() const { return revealWarm_; }
  bool RevealRan() const { return revealRan_; }
  bool RevealReady() const { return revealProgram_.IsReady(); }
  bool RevealFailed() const { return revealFailed_; }

 private:
  void RunReveal(const FrameContext& frame);

  ffglex::FFGLShader program_;
  ffglex::FFGLShader sameSizeProgram_;  // for a target of the input's allocated size
  ffglex::FFGLShader matteProgram_;     // the two again, cutting the input out by the person matte
  ffglex::FFGLShader matteSameSizeProgram_;
  TargetPair stab_;
  Size2 size_;
  int warm_ = 2;
  bool ran_ = false;  // the stab pass ran on the previous frame

  RevealSetup revealSetup_;
  ffglex::FFGLShader revealProgram_;
  TargetPair reveal_;
  int revealWarm_ = 2;
  bool revealRan_ = false;     // the reveal pass ran on the previous frame
  bool revealFailed_ = false;  // its program failed to compile; off until Release
};

}  // namespace kyx
