/*
 * Maps wall time to host time: the first call of either method fixes the wall origin, and a pause
 * freezes the host time, which resumes by moving the origin forward.
 */
#include "tools/kyxhost/live/LiveClock.h"

namespace kyxhost {

double LiveClock::NextFrameTime(double wallSeconds) {
  if (!started_) {
    started_ = true;
    origin_ = wallSeconds;
  }
  return paused_ ? pausedAt_ : start_ + (wallSeconds - origin_);
}

void LiveClock::TogglePause(double wallSeconds) {
  if (!started_) {
    started_ = true;
    origin_ = wallSeconds;
  }
  // E.g. start 0, first call at wall 10: pausing at wall 13 holds 3; resuming at wall 20 sets
  // origin 17, so wall 21 gives host time 4.
  if (!paused_)
    pausedAt_ = start_ + (wallSeconds - origin_);
  else
    origin_ = wallSeconds - (pausedAt_ - start_);
  paused_ = !paused_;
}

}  // namespace kyxhost
