// The host time of `kyxhost live` running live: it follows the wall clock
// from the first frame on and stands still while paused; resuming continues
// from the paused time, with no jump. (A scripted run takes the times
// `kyxhost render` sends instead; see LiveInput.)
#pragma once

namespace kyxhost {

class LiveClock {
 public:
  explicit LiveClock(double start) : start_(start) {}

  // The host time of the frame about to be drawn, called once per frame;
  // `wallSeconds` is any monotonic clock in seconds.
  double NextFrameTime(double wallSeconds);

  void TogglePause(double wallSeconds);
  bool Paused() const { return paused_; }

 private:
  double start_;
  double origin_ = 0.0;  // wall time at host time `start_`
  bool started_ = false;
  bool paused_ = false;
  double pausedAt_ = 0.0;  // the host time that stands while paused
};

}  // namespace kyxhost
