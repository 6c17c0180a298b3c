// The passes of a debris frame, run by the debris stage after the main pass
// has drawn into debrisTarget: the four simulation stages, the atlas capture,
// the reach list and the composite into the host framebuffer. Each reads the
// frame's values from the DebrisFrame block the stage has bound.
#pragma once

#include "ffgl/GlApi.h"

#include "core/FrameContext.h"
#include "debris/DebrisState.h"

namespace kyx {

// The pictures one debris frame reads.
struct DebrisFields {
  GLuint effect = 0;   // the effect's output the main pass drew (debrisTarget)
  GLuint physics = 0;  // newest P
  GLuint mask = 0;     // newest F
  GLuint motion = 0;   // newest M, or F when the effect has no motion field
};

// Writes the next copies of s0..s3 from the current ones; with `onlyPlane`
// 0..3, only that plane's stage pass.
inline constexpr int kEveryPlane = -1;
void RunDebrisSimulation(DebrisState& debris, const DebrisFields& fields, const FrameContext& f,
                         int onlyPlane = kEveryPlane);
// Copies the current atlas into the next one, with the tiles of pieces born
// this frame taken from the effect's output; reads the next (new) s0 and s2.
void CaptureDebrisAtlas(DebrisState& debris, const DebrisFields& fields, const FrameContext& f);
// Works out the piece table from the current (just flipped) copies and atlas;
// the reach list and the composite read it.
void TabulateDebrisPieces(DebrisState& debris, const FrameContext& f);
// Lists per tile of the host viewport the pieces that can reach it, from the
// piece table, into debris.reachList, and those whose floor shadow can fall in
// it into debris.shadowList.
void ListDebrisReach(DebrisState& debris, const FrameContext& f);
// Draws the pieces of drawing style `shape`, their glow and shadow and the
// effect's output into the host's framebuffer at its viewport (as every pass
// target leaves them), from the piece table and the current atlas.
void DrawDebrisComposite(DebrisState& debris, int shape, const DebrisFields& fields, const FrameContext& f);

}  // namespace kyx
