// What every stage of one frame reads: the parameters, read once and typed,
// the host's input and times, the frame steps and the sizes. Made once per
// frame before the first pass and read-only after that.
#pragma once

#include "ffgl/GlApi.h"

#include "core/FrameSizes.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace kyx {

// The framework's parameters. Values are used as the host sent them; only
// the motion decay is bounded, as its passes raise it to a power.
struct FrameParams {
  float maskMode = 0.0f;      // Mask_Source; 2 when Scope is "Full Frame"
  bool person = true;         // Scope is "Person" (or the effect has no Scope)
  float lumaKey = 0.12f;
  float edgeSmooth = 0.8f;
  float renderScale = 0.0f;   // the Render_Scale option value
  bool revealWanted = false;  // the effect has motion reveal, Motion_Mode is "Motion", Motion > 0.001
  float motionSens = 0.6f;
  double motionDecay = 0.92;  // Motion_Decay within 0 … 0.999
  float inertia = 1.0f;
  int material = 0;           // Material rounded half away from zero; 0 is "None"
  int materialRow = 0;        // the debris material row it selects
  float debris = 0.0f;
  float collide = 1.0f;
  float ground = 1.0f;
  bool personMatte = false;   // Matte is "Person (auto)": the input is cut out by the person matte
  bool hasDelay = false;      // the effect has a Delay parameter
  float delay = 0.0f;

  bool DebrisWanted() const { return material != 0 && debris > 0.001f; }
};

// The host's input texture.
struct FrameInput {
  GLuint texture = 0;
  int allocatedWidth = 0, allocatedHeight = 0;
  float maxUV[2] = {1.0f, 1.0f};
  // The person matte the stab pass cuts the input out by (0: none), and the
  // region of the picture it covers (x0, y0, x1, y1, y up).
  GLuint matte = 0;
  float matteRegion[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

struct FrameContext {
  const ffglex::FFGLScreenQuad* quad = nullptr;  // every pass draws with it
  FrameParams params;
  FrameInput input;
  double hostTime = 0.0;
  float beatClock = 0.0f;        // the main pass's, with this frame's bar wrap counted
  float beatClockBefore = 0.0f;  // the passes drawn before the main pass
  float frameStep = 1.0f / 60.0f;
  float previousStep = 1.0f / 60.0f;
  float aminBase = 0.0f;         // the stabilisers' blend floor for Edge_Smooth
  Size2 field;
  float fieldTexel[2] = {0.0f, 0.0f};
  GLint viewport[4] = {0, 0, 0, 0};  // the host's, at the start of the frame
  GLuint hostDraw = 0;               // the host's draw and read framebuffers, at the start of the frame
  GLuint hostRead = 0;
  Size2 hostSize;                    // the viewport the host declared: the main program's resolution when drawn direct
  float scale = 1.0f;
  RenderSize render;
  bool bigOutputs = false;

  // The frame renders below the host's size (Render_Scale or the automatic cut).
  bool Reduced() const { return scale < 0.999f; }
};

}  // namespace kyx
