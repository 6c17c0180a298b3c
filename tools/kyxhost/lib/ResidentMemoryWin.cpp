/*
 * Reports the working set from the process memory counters, bytes divided by 1024; PSAPI_VERSION 2
 * selects the K32-prefixed function exported by kernel32.
 */
#include "tools/kyxhost/lib/ResidentMemory.h"

#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>

namespace kyxhost {

long ResidentMemoryKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return static_cast<long>(counters.WorkingSetSize / 1024);
}

}  // namespace kyxhost
