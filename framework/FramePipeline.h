// The one place that wires the stages of a frame together, in the frame's
// order: stabiliser and reveal, mask, motion, physics and inertia, the
// effect's PostFields, effect memory, the main pass into its destination, and
// the blit or the debris composite.
#pragma once

#include <string_view>

#include "core/EffectUniforms.h"
#include "core/FrameContext.h"
#include "framework/FrameStages.h"
#include "output/MainPassHooks.h"

namespace kyx {

// What the pipeline needs of the effect object besides its stages.
class PipelineHooks : public MainPassHooks, public EffectUniforms {
 public:
  virtual void PostFields() = 0;
  virtual ffglex::FFGLShader& MainProgram() = 0;

 protected:
  ~PipelineHooks() = default;
};

// Which optional field stages the effect has.
struct FieldFeatures {
  bool motion = false;
  bool genericInertia = false;
};

// Compiles the programs every frame needs; the rest compile on first use.
// `preamble` opens the effect's own texts.
bool InitStages(FrameStages& stages, const FieldFeatures& features, std::string_view preamble);
// Releases every GL object of the stages; Init may run again after it.
void ReleaseStages(FrameStages& stages);

// Makes every field target anew at `field` unless all exist at that size
// already; a remake restarts the field warm-ups and the frame-step clock.
bool EnsureFieldTargets(FrameStages& stages, Size2 field, const FieldFeatures& features);

// Draws one frame into the host's framebuffer.
void RunFramePipeline(FrameStages& stages, const FrameContext& frame, const FieldFeatures& features,
                      PipelineHooks& hooks);

}  // namespace kyx
