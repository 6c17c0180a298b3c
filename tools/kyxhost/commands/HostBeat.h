// The beat info kyxhost sends with every frame.
#pragma once

#include <cmath>

namespace kyxhost {

// The bar phase (0..1) at `seconds` for `bpm`, four beats to the bar.
inline float BarPhase(double seconds, double bpm) {
  double bars = seconds * bpm / 60.0 / 4.0;
  return static_cast<float>(bars - std::floor(bars));
}

}  // namespace kyxhost
