// The progress line of a long render on standard error: frame, total, frames
// per second and time left, redrawn in place a few times a second. Silent
// when standard error is not a terminal.
#pragma once

#include <chrono>

namespace kyxhost {

class ProgressLine {
 public:
  ProgressLine();
  // `total` < 0: unknown (no time left is shown).
  void Update(int framesDone, int total);
  // Clears the line, if one was drawn.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool drawn_ = false;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
};

}  // namespace kyxhost
