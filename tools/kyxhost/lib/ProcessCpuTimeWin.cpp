/*
 * Adds the process's kernel and user times, each a 64-bit count of 100-nanosecond units split into
 * two 32-bit halves, and divides by 10,000 for milliseconds; 0 when they cannot be read.
 */
#include "tools/kyxhost/lib/ProcessCpuTime.h"

#include <windows.h>

namespace kyxhost {

double ProcessCpuMilliseconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  auto hundredNs = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (hundredNs(kernel) + hundredNs(user)) / 1.0e4;
}

}  // namespace kyxhost
