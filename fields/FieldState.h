// What the analysis passes keep from frame to frame: their programs, targets,
// ping-pong indices and warm-up counters.
#pragma once

#include "ffgl/ffglex/FFGLShader.h"
#include "core/DualTarget.h"
#include "core/FrameSizes.h"
#include "core/TargetPair.h"

namespace kyx {

// Compiled into the stabiliser's second variant, for a target of the input's allocated size.
inline constexpr const char* kStabSameSizeDefine = "#define FX_SAME_SIZE\n";

// Input stabiliser at the input's allocated size.
struct StabState {
  ffglex::FFGLShader program;
  ffglex::FFGLShader sameSizeProgram;  // for a target of the input's allocated size
  TargetPair S;
  Size2 size;
  int warm = 2;
  bool ran = false;  // the stab pass ran on the previous frame
};

// Mask field: raw mask and blurs in the work targets, stabilised in F.
struct MaskFieldState {
  ffglex::FFGLShader maskProgram;
  ffglex::FFGLShader blurProgram;
  ffglex::FFGLShader stabiliserProgram;
  ffglex::FFGLFBO A;
  ffglex::FFGLFBO B;
  TargetPair F;
  int warm = 2;
  Size2 size;  // the field size the targets were last made for
};

struct MotionFieldState {
  ffglex::FFGLShader program;
  TargetPair M;
  int warm = 0;
};

// Body physics: P holds velocity and displacement, V the spring velocity and
// the signal it was measured on; both indexed by P.index. One pass writes
// P[k] and V[k] together through PV[k]; the preparation pass before it fills
// G with the tracking signal's gradient and change per texel.
struct PhysicsState {
  ffglex::FFGLShader prepProgram;
  ffglex::FFGLShader program;
  TargetPair P;
  ffglex::FFGLFBO V[2];
  DualTarget PV[2];
  ffglex::FFGLFBO G;  // RGBA32F
  ffglex::FFGLFBO I;
  ffglex::FFGLShader inertiaProgram;
  int warm = 0;
  double fieldClock = -1.0;  // host time of the previous frame step
};

// Motion reveal history at the stab size.
struct RevealState {
  ffglex::FFGLShader program;
  TargetPair R;
  int warm = 2;
  bool ran = false;     // the reveal pass ran on the previous frame
  bool failed = false;  // its program failed to compile; off until Clean
};

}  // namespace kyx
