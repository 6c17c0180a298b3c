// CPU model of the debris composite for one pixel: every piece projected,
// cut to its material's shape, lit, blurred and faded, layered in front of or
// behind the effect's output with glow and floor shadow. Written from the
// description of the renderer, in 32-bit floats like the program.
#pragma once

#include "DebrisSimulationModel.h"
#include "SampledTexture.h"

namespace kyxmodel {

struct RenderMaterial {
  float mLife, mStretch, mExpand, mTwinkle, mAdditive, mQuant, mFlutA, mFlutW;
  int mShape;
};

struct RenderInputs {
  const SampledTexture* fx;     // effect output, premultiplied
  const SampledTexture* atlas;  // 384 x 256, 12 x 8 tiles
  const DebrisPlanes* state;
  float lastDt, aspect, ptime;
  RenderMaterial m;
};

// Premultiplied output at texture coordinate (u, v).
Vec4 ShadeDebrisPixel(float u, float v, const RenderInputs& in);

}  // namespace kyxmodel
