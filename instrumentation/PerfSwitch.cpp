#include "instrumentation/PerfSwitch.h"

#include <cstdlib>

#include "instrumentation/PathAccess.h"
#include "instrumentation/PerfFolders.h"
#include "instrumentation/TestHooks.h"

namespace kyx {
namespace {

constexpr double kScanInterval = 3.0;
// A scheduled scan more than 10 s ahead means the clock went back.
constexpr double kClockWentBack = 10.0;

struct SwitchState {
  bool on = false;
  std::string folder;
  double nextScan = 0.0;
};

SwitchState& Switch() {
  static SwitchState state;
  return state;
}

void Scan(SwitchState& state, double now) {
  state.nextScan = now + kScanInterval;
  // FX_PERF turns logging on by itself, but a perf_on file also chooses the folder.
  state.on = std::getenv("FX_PERF") != nullptr;
  state.folder.clear();
  const auto& candidates = PerfFolderList();
  for (const std::string& candidate : candidates) {
    if (PathExists(candidate + "perf_on")) {
      state.on = true;
      state.folder = candidate;
      return;
    }
  }
  // With FX_PERF and no perf_on file, the first candidate gets the log.
  if (state.on && !candidates.empty()) state.folder = candidates.front();
}

}  // namespace

void RefreshPerfSwitch(double now) {
  SwitchState& state = Switch();
  // For example, with nextScan at 103 and now at 50, the scan lies 53 s ahead, so it runs at once.
  if (now >= state.nextScan || state.nextScan - now > kClockWentBack) Scan(state, now);
}

bool PerfSwitchOn() { return Switch().on; }

const std::string& PerfSwitchFolder() { return Switch().folder; }

void testhooks::ResetPerfProcessState() {
  Switch() = SwitchState();
  ResetPerfFolderState();
}

}  // namespace kyx
