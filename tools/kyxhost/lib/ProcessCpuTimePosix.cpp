/*
 * Reads the process-wide CPU clock and turns its seconds and nanoseconds into milliseconds; a
 * failed read gives 0.
 */
#include "tools/kyxhost/lib/ProcessCpuTime.h"

#include <time.h>

namespace kyxhost {

double ProcessCpuMilliseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0.0;
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

}  // namespace kyxhost
