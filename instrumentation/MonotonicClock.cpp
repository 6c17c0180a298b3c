/*
 * Reads steady_clock as seconds unless a test has installed a replacement source, which then takes
 * precedence.
 */
#include "instrumentation/MonotonicClock.h"

#include <chrono>

#include "instrumentation/TestHooks.h"

namespace kyx {
namespace {
testhooks::MonotonicSource g_source = nullptr;
}

double MonotonicSeconds() {
  if (g_source) return g_source();
  using namespace std::chrono;
  const auto ns = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  // Nanoseconds divided by 1e9: 2,500,000,000 ns gives 2.5 s.
  return static_cast<double>(ns) / 1e9;
}

void testhooks::SetMonotonicSource(MonotonicSource source) { g_source = source; }

}  // namespace kyx
