// The frame step of the fields, physics and debris: host-time seconds since
// the previous frame, and the step of the frame before. Restarted whenever the
// field targets are made anew.
#pragma once

#include <cmath>

#include "core/FrameSizes.h"

namespace kyx {

class FrameStepClock {
 public:
  // The next frame measures from no previous time (its step is 1/60).
  void Restart() { lastTime_ = -1.0; }

  // Once per frame, with the host time of the frame.
  void Advance(double hostTime) {
    previousStep_ = step_;
    step_ = FrameStepFor(lastTime_, hostTime);
    // A time that is no number is never kept: the next usable one measures from the last.
    if (std::isfinite(hostTime)) lastTime_ = hostTime;
  }

  float Step() const { return step_; }
  float PreviousStep() const { return previousStep_; }
  // The host time the next step is measured from; -1 after a restart.
  double LastTime() const { return lastTime_; }

 private:
  double lastTime_ = -1.0;
  float step_ = 1.0f / 60.0f;
  float previousStep_ = 1.0f / 60.0f;
};

}  // namespace kyx
