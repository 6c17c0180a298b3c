// The three passes of a debris frame, run by the debris stage after the
// main pass has drawn into debrisTarget: the four simulation stages, the atlas
// capture and the composite into the host framebuffer.
#pragma once

#include "ffgl/GlApi.h"

#include "debris/DebrisMaterials.h"
#include "debris/DebrisState.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace kyx {

// What one debris frame hands its passes.
struct DebrisFrame {
  const DebrisMaterial* material = nullptr;
  GLuint physicsField = 0;  // newest P
  GLuint maskField = 0;     // newest F
  GLuint motionField = 0;   // newest M, or F when the effect has no motion field
  bool useMotion = false;
  float dt = 1.0f / 60.0f;  // the frame step of this frame
  float amount = 0.0f;
  float inertia = 1.0f;
  float seed = 1.0f;
  float aspect = 1.7778f;
  float collide = 1.0f;     // mCollide: Collide × the row's collideScale
  float ground = 1.0f;
  float time = 0.0f;        // debrisTime after this frame's advance
  float viewWidth = 0.0f;   // the host viewport the composite draws at
  float viewHeight = 0.0f;
};

// Writes the next copies of s0..s3 from the current ones.
void RunDebrisSimulation(DebrisState& debris, const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad);
// Copies the current atlas into the next one, with the tiles of pieces born
// this frame taken from debrisTarget; reads the next (new) s0 and s2.
void CaptureDebrisAtlas(DebrisState& debris, const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad);
// Lists per tile of the host viewport the pieces that can reach it, from the
// current (just flipped) copies, into debris.reachList.
void ListDebrisReach(DebrisState& debris, const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad);
// Draws the pieces, their glow and shadow and debrisTarget into the bound
// framebuffer at the current viewport, from the current (just flipped) copies.
void DrawDebrisComposite(DebrisState& debris, const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad);

}  // namespace kyx
