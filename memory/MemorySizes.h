// The size and timing rules of effect memory: budgeted history and state
// sizes, the pre-pass size, the order echo frames are handed out in, and the
// clocks that decide when history refills and state restarts.
#pragma once

#include "core/FrameSizes.h"

namespace kyx {

// Largest area of a history or state texture, in texels (1920 × 1080).
constexpr double kMemoryAreaBudget = 2073600.0;

// Viewport × scale, each side at least 8, shrunk with its aspect kept when the
// area exceeds kMemoryAreaBudget.
Size2 BudgetedSize(int viewportWidth, int viewportHeight, float scale);

// The pre-pass target size for a render size: never below the render size for
// outputs up to 720 lines, never below 720 lines above that, capped at the
// pixel budget (at least 4096); a fixed size (width > 0) wins over all that.
Size2 PrePassSize(const RenderSize& render, float scale, double pixelBudget, Size2 fixedSize);

// The history frame handed out as echo frame i (0 = newest) when the next
// capture goes to writeIndex; indices past count − 1 repeat the oldest frame.
int EchoFrameIndex(int writeIndex, int echoIndex, int count);

// Seconds between history captures: a Delay parameter's value, not below
// 0.02 s, or the effect's own interval when it has no such parameter.
float CaptureInterval(const float* delayValue, float intervalSetting);

// Whether this frame must refill every history frame: no capture yet, host
// time went backwards, or more than 1.5 s passed since the last capture.
bool HistoryRefillDue(double lastCapture, double hostTime);

// Whether the state memory restarts: no previous state frame, host time went
// backwards, or more than 1 s passed.
bool StateResetDue(double stateClock, double hostTime);

// Seconds since the previous state frame, limited to 1/240 … 1/15.
float StateStepFor(double stateClock, double hostTime);

}  // namespace kyx
