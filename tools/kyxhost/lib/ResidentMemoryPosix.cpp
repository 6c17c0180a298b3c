/*
 * Reads resident pages, the second field of /proc/self/statm, and scales them to KiB by the page
 * size; 4096-byte pages count 4 KiB each.
 */
#include "tools/kyxhost/lib/ResidentMemory.h"

#include <unistd.h>

#include <fstream>

namespace kyxhost {

long ResidentMemoryKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace kyxhost
