#include "tools/kyxhost/live/LiveClock.h"

namespace kyxhost {

double LiveClock::NextFrameTime(double wallSeconds) {
  if (fps_ > 0.0) {
    // Written as `kyxhost render` writes it, so the two agree to the bit.
    double seconds = start_ + static_cast<double>(steps_) / fps_;
    if (!paused_) ++steps_;
    return seconds;
  }
  if (!started_) {
    started_ = true;
    origin_ = wallSeconds;
  }
  return paused_ ? pausedAt_ : start_ + (wallSeconds - origin_);
}

void LiveClock::TogglePause(double wallSeconds) {
  if (fps_ > 0.0) {
    paused_ = !paused_;
    return;
  }
  if (!started_) {
    started_ = true;
    origin_ = wallSeconds;
  }
  if (!paused_) {
    pausedAt_ = start_ + (wallSeconds - origin_);
  } else {
    origin_ = wallSeconds - (pausedAt_ - start_);
  }
  paused_ = !paused_;
}

}  // namespace kyxhost
