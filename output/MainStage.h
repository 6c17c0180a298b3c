// The effect's main pass: its main program over the frame input, with the
// fields and effect memory bound, into the framebuffer bound by the caller.
#pragma once

#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameContext.h"
#include "core/StageOutputs.h"
#include "output/MainPassHooks.h"

namespace kyx {

// Switches fixed when the effect is set up.
struct MainFeatures {
  bool genericInertia = false;  // the main program reads the framework's inertia
  bool brand = false;           // the brand hooks run around the draw
};

struct MainInputs {
  ffglex::FFGLShader* program = nullptr;  // the effect's main program
  GLuint frameInput = 0;
  FieldTextures fields;
  MemoryTextures memory;
  bool atRenderSize = false;  // drawn into a target of the render size, not the host's framebuffer
  MainPassHooks* hooks = nullptr;
};

class MainStage {
 public:
  void Configure(const MainFeatures& features) { features_ = features; }

  void Run(const FrameContext& frame, const MainInputs& inputs);

 private:
  MainFeatures features_;
};

}  // namespace kyx
