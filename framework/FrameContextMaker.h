// The one place that reads the framework's parameters: found by name once,
// read once per frame into the frame context.
#pragma once

#include "core/FrameContext.h"
#include "ffgl/ffglqs/Plugin.h"
#include "core/BarCounter.h"
#include "core/FrameStepClock.h"

namespace kyx {

// True when the plugin has a parameter of exactly this name.
bool DeclaresParameter(const ffglqs::Plugin& plugin, const char* name);

// The framework's parameters of one effect object.
class FrameParameterSet {
 public:
  // Finds the parameters by name; run once the parameter list is complete.
  void Bind(const ffglqs::Plugin& plugin);
  // This frame's values. `revealFeature`: the effect has motion reveal;
  // `autoMaterial`: its debris row for "Auto".
  FrameParams Read(bool revealFeature, int autoMaterial) const;

 private:
  const ffglqs::Param* maskSource_ = nullptr;
  const ffglqs::Param* scope_ = nullptr;
  const ffglqs::Param* lumaKey_ = nullptr;
  const ffglqs::Param* renderScale_ = nullptr;
  const ffglqs::Param* edgeSmooth_ = nullptr;
  const ffglqs::Param* motionMode_ = nullptr;
  const ffglqs::Param* motion_ = nullptr;
  const ffglqs::Param* motionSens_ = nullptr;
  const ffglqs::Param* motionDecay_ = nullptr;
  const ffglqs::Param* inertia_ = nullptr;
  const ffglqs::Param* material_ = nullptr;
  const ffglqs::Param* debris_ = nullptr;
  const ffglqs::Param* collide_ = nullptr;
  const ffglqs::Param* ground_ = nullptr;
  const ffglqs::Param* matte_ = nullptr;
  const ffglqs::Param* delay_ = nullptr;
};

// What the frame context is made from besides the parameters.
struct FrameContextSources {
  const ffgl::FFGLTextureStruct* input = nullptr;
  const ffglex::FFGLScreenQuad* quad = nullptr;
  Size2 field;
  double hostTime = 0.0;
  float barPhase = 0.0f;
  bool revealFeature = false;
  bool genericInertia = false;
  int autoMaterial = 0;
  GLint viewport[4] = {0, 0, 0, 0};  // the host's GL viewport at the start of the frame
  GLuint hostDraw = 0;               // the host's draw and read framebuffers then
  GLuint hostRead = 0;
  Size2 hostSize;                    // the viewport the host declared for the instance
};

// Reads the parameters, advances the frame-step clock and the bar counter,
// and works out the sizes of the frame from the host's viewport in `sources`;
// asks GL nothing.
FrameContext MakeFrameContext(const FrameContextSources& sources, const FrameParameterSet& parameters,
                              FrameStepClock& steps, BarCounter& bars);

}  // namespace kyx
