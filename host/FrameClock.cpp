/*
 * Advances the per-frame clock from either the wall clock or the host's time, with the mode chosen
 * once per process by whether FX_DEMO_CLOCK is set.
 */
#include "host/FrameClock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace kyx {

ClockMode ProcessClockMode() {
  static std::once_flag once;
  static ClockMode mode = ClockMode::WallClock;
  std::call_once(once, [] {
    mode = std::getenv("FX_DEMO_CLOCK") != nullptr ? ClockMode::HostTime : ClockMode::WallClock;
  });
  return mode;
}

std::int64_t WallClockNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

void AdvanceClock(ClockState& state, ClockMode mode, std::int64_t wallNowNs, double hostTime) {
  state.frame += 1;
  if (mode == ClockMode::WallClock) {
    // Wall mode: seconds since startStamp, with an unclamped delta.
    const float t = static_cast<float>(wallNowNs - state.startStamp) / 1000000.0f / 1000.0f;
    state.deltaTime = t - state.previousTime;
    state.previousTime = t;
    state.time = t;
    return;
  }
  // Host time wraps at 4096 s. The delta is clamped to [0, 0.25], so a wrap from 4095.9 to 0.1
  // gives a negative difference and therefore 0.
  const float t = static_cast<float>(std::fmod(hostTime, 4096.0));
  state.time = t;
  const float d = t - state.previousTime;
  state.deltaTime = d > 0.25f ? 0.25f : (d > 0.0f ? d : 0.0f);
  state.previousTime = t;
}

}  // namespace kyx
