// The three effect memories: their settings, fixed in the effect's
// constructor, and what they keep from frame to frame.
#pragma once

#include <string>

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "core/FrameSizes.h"
#include "core/TargetPair.h"

namespace kyx {

struct HistoryMemory {
  int count = 0;            // 0 = off, 1..4 frames
  float scale = 0.5f;
  float interval = 0.1f;    // seconds between captures without a Delay parameter
  ffglex::FFGLFBO H[4];
  ffglex::FFGLShader copyProgram;
  int writeIndex = 0;
  Size2 size;
  double lastCapture = -1.0;
  double captureTimes[4] = {0.0, 0.0, 0.0, 0.0};
};

struct PreMemory {
  bool enabled = false;
  float scale = 0.5f;
  double pixelBudget = 1036800.0;
  Size2 fixedSize;          // width 0 = none
  std::string text;         // assembled fragment text
  ffglex::FFGLShader program;
  ffglex::FFGLFBO target;
  Size2 size;
};

struct StateMemory {
  bool enabled = false;
  float scale = 1.0f;
  int passes = 1;
  std::string text;         // assembled fragment text
  ffglex::FFGLShader program;
  TargetPair T;
  Size2 size;
  double clock = -1.0;
  float dt = 1.0f / 60.0f;  // stateDt
};

}  // namespace kyx
