// Every texture unit a pass of ours binds. The effect's own programs (main,
// pre-pass, state) share one assignment, so an effect text can read any of its
// inputs in any of them; the framework's own passes bind their inputs to
// units 0, 1, 2 … in the order they list them.
#pragma once

#include "ffgl/GlApi.h"

#include "ffgl/ffglex/FFGLScopedFrame.h"

namespace kyx::units {

// The effect programs.
inline constexpr GLuint kInput = 0;         // inputTexture
inline constexpr GLuint kMaskField = 1;     // maskField
inline constexpr GLuint kMotionField = 3;   // motionField
inline constexpr GLuint kPre = 4;           // preTex
inline constexpr GLuint kPhysField = 5;     // physField
inline constexpr GLuint kRevealField = 6;   // revealField
inline constexpr GLuint kState = 8;         // stateTex
inline constexpr GLuint kFirstEcho = 9;     // echoTex0 … echoTex3 on 9 … 12
inline constexpr GLuint kEchoCount = 4;
inline constexpr GLuint kInertiaField = 15; // inertiaField

// The unit left active after the main pass and when the effect returns.
inline constexpr GLuint kLeftActive = 1;

// The framework's own passes: input number `order` of a pass.
constexpr GLuint Pass(int order) { return static_cast<GLuint>(order); }
inline constexpr int kMostPassInputs = 8;   // the debris simulation's

// The frame guard undoes bindings on every unit below its count.
static_assert(kInertiaField < ffglex::ScopedFrameState::kUnitsUsed, "a unit the frame guard does not cover");
static_assert(kFirstEcho + kEchoCount <= ffglex::ScopedFrameState::kUnitsUsed, "a unit the frame guard does not cover");
static_assert(kMostPassInputs <= static_cast<int>(ffglex::ScopedFrameState::kUnitsUsed), "a unit the frame guard does not cover");

}  // namespace kyx::units
