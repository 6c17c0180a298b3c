// The host time of `kyxhost live`. Running live it follows the wall clock
// from the first frame on and stands still while paused: resuming continues
// from the paused time, with no jump. A scripted run instead advances a fixed
// 1/fps per frame from `start`, the same times `kyxhost render` sends, so its
// frames can be compared with rendered ones.
#pragma once

namespace kyxhost {

class LiveClock {
 public:
  static LiveClock Running(double start) { return LiveClock(start, 0.0); }
  static LiveClock Stepped(double start, double fps) { return LiveClock(start, fps); }

  // The host time of the frame about to be drawn, called once per frame;
  // `wallSeconds` is any monotonic clock in seconds.
  double NextFrameTime(double wallSeconds);

  void TogglePause(double wallSeconds);
  bool Paused() const { return paused_; }

 private:
  LiveClock(double start, double fps) : start_(start), fps_(fps) {}

  double start_;
  double fps_;      // 0: running on the wall clock
  double origin_ = 0.0;  // wall time at host time `start_`, running live
  bool started_ = false;
  bool paused_ = false;
  double pausedAt_ = 0.0;  // the host time that stands while paused
  long steps_ = 0;         // frames stepped so far, stepped runs
};

}  // namespace kyxhost
