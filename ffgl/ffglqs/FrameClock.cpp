/*
 * Advances an effect's animation clock once per frame, on the wall clock or on host time as the
 * process-wide mode says.
 */
#include "ffgl/ffglqs/FrameClock.h"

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
    // Kept in double: a float count of seconds steps by 8 ms after a day.
    const double t = static_cast<double>(wallNowNs - state.startStamp) / 1e9;
    state.deltaTime = static_cast<float>(t - state.previousTime);
    state.previousTime = t;
    state.time = static_cast<float>(std::fmod(t, kAnimationWrapSeconds));
    return;
  }
  if (!std::isfinite(hostTime)) {
    // No usable time: as if the transport stood still.
    state.deltaTime = 0.0f;
    return;
  }
  const float t = static_cast<float>(std::fmod(hostTime, kAnimationWrapSeconds));
  state.time = t;
  const float d = t - static_cast<float>(state.previousTime);
  // Host steps are clamped to 0…0.25 s. A jump back or a wrap gives 0, and a forward seek gives
  // 0.25.
  state.deltaTime = d > 0.25f ? 0.25f : (d > 0.0f ? d : 0.0f);
  state.previousTime = t;
}

}  // namespace kyx
