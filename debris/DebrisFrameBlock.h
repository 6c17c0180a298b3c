// The C++ side of the DebrisFrame uniform block (shaders/debris_frame.glsl):
// filled once per debris frame and uploaded in one call for all its passes.
#pragma once

#include <cstddef>

#include "debris/DebrisMaterials.h"

namespace kyx {

// std140: every member is 4 bytes at its own offset, viewSize 8-aligned, the
// block's size a multiple of 16.
struct DebrisFrameBlock {
  DebrisMaterial material;
  float dt = 0.0f;
  float viewSize[2] = {0.0f, 0.0f};
  float amount = 0.0f;
  float inertia = 0.0f;
  float seed = 0.0f;
  float aspect = 0.0f;
  float mCollide = 0.0f;
  float mFloor = 0.0f;
  float ptime = 0.0f;
  float useMotion = 0.0f;
  float useReach = 0.0f;
  float padding = 0.0f;
};

static_assert(offsetof(DebrisFrameBlock, viewSize) % 8 == 0, "std140 aligns a vec2 to 8 bytes");
static_assert(sizeof(DebrisFrameBlock) % 16 == 0, "std140 rounds a block up to 16 bytes");

// The binding point the debris programs read the block from.
inline constexpr unsigned kDebrisFrameBinding = 0;
inline constexpr const char* kDebrisFrameBlockName = "DebrisFrame";

}  // namespace kyx
