// Test hooks of the instrumentation. The plugin never calls these; they exist
// so tests can drive the 3 s and 5 s clocks without sleeping, point the
// candidate folders at scratch directories and read the pass-time report.
#pragma once

#include <cstdio>

namespace kyx::testhooks {

// Replaces the monotonic clock (seconds) of the performance log; null restores
// the real clock.
using MonotonicSource = double (*)();
void SetMonotonicSource(MonotonicSource source);

// Forgets the candidate folders, the documents folder and the switch scan, so
// the next request looks at the environment again as on a fresh load.
void ResetPerfProcessState();

// Re-reads FX_PASS_TIMES as the library does at load and clears the timing
// record. Query names of an earlier context are forgotten, not deleted.
void ReloadPassTimer();

// Sends the pass-time report to `stream`; null restores standard error.
void SetPassTimesStream(std::FILE* stream);

}  // namespace kyx::testhooks
