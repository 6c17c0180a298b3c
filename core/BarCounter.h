// The beat clock of the effect programs: whole bars counted from the host's
// bar phase plus the phase.
#pragma once

namespace kyx {

// Whole bars counted from wraps of the host's bar phase: the count rises when
// the phase drops by more than half a bar.
struct BarCounter {
  float barCount = 0.0f;
  float previousPhase = 0.0f;

  // Advances with the current phase and returns the beat clock.
  float Advance(float phase) {
    if (phase < previousPhase - 0.5f) barCount += 1.0f;
    previousPhase = phase;
    return barCount + phase;
  }
  // The beat clock without advancing (passes drawn before the main pass).
  float Peek(float phase) const { return barCount + phase; }
};

}  // namespace kyx
