/*
 * Probes a process with signal 0, which tests for it without sending anything; only ESRCH counts
 * as gone, so a permission error still reads as running.
 */
#include "tools/kyxhost/lib/Processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace kyxhost {

long CurrentProcessId() { return static_cast<long>(getpid()); }

bool ProcessIsRunning(long id) {
  if (id <= 0) return true;
  return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

}  // namespace kyxhost
