// The animation clock of an effect object: time, step and frame count fed to
// the shaders each frame, on the wall clock or, with FX_DEMO_CLOCK set, on
// the host's transport time.
#pragma once

#include <cstdint>

namespace kyx {

enum class ClockMode { WallClock, HostTime };

// Decided once per process, the first time it is asked: host time when the
// environment variable FX_DEMO_CLOCK exists, whatever its value.
ClockMode ProcessClockMode();

// The animation time handed to the shaders wraps at this many seconds, on the
// wall clock as on the host's transport, so a float keeps it to about half a
// millisecond however long the show runs.
constexpr double kAnimationWrapSeconds = 4096.0;

struct ClockState {
  std::int64_t startStamp = 0;  // wall clock at construction, nanoseconds
  float time = 0.0f;
  float deltaTime = 0.0f;
  // Wall clock: seconds since construction, unwrapped; host time: the
  // previous wrapped time.
  double previousTime = 0.0;
  std::int32_t frame = 0;
};

// One clock update, as run at the start of every process request.
void AdvanceClock(ClockState& state, ClockMode mode, std::int64_t wallNowNs, double hostTime);

// The system's precise time of day, in nanoseconds.
std::int64_t WallClockNs();

class FrameClock {
 public:
  FrameClock() { state_.startStamp = WallClockNs(); }

  void Advance(double hostTime) { AdvanceClock(state_, ProcessClockMode(), WallClockNs(), hostTime); }

  float Time() const { return state_.time; }
  float DeltaTime() const { return state_.deltaTime; }
  std::int32_t Frame() const { return state_.frame; }

 private:
  ClockState state_;
};

}  // namespace kyx
