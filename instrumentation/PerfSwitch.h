// The process-wide switch of the performance log: FX_PERF or a file named
// perf_on in one of the candidate folders. Shared by every effect object and
// rescanned at most every 3 seconds, by whichever object asks first.
#pragma once

#include <string>

namespace kyx {

// Scans when a scan is due at `now` (monotonic seconds): the previous scan is
// 3 s old, or the next one lies more than 10 s ahead because the clock went
// back. Otherwise keeps the last result.
void RefreshPerfSwitch(double now);

// Result of the last scan.
bool PerfSwitchOn();

// Where the log goes: the first candidate holding perf_on; with FX_PERF alone
// the first candidate; empty when no candidate exists or the switch is off.
const std::string& PerfSwitchFolder();

}  // namespace kyx
