/*
 * Opens the process for limited query access and reads its exit code; it counts as running while
 * the code is STILL_ACTIVE, when the code cannot be read, or when opening fails for any reason
 * other than an invalid id.
 */
#include "tools/kyxhost/lib/Processes.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace kyxhost {

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessIsRunning(long id) {
  if (id <= 0) return true;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  DWORD status = 0;
  const bool running = !GetExitCodeProcess(process, &status) || status == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

}  // namespace kyxhost
