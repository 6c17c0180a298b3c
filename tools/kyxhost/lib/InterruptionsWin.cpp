#include "tools/kyxhost/lib/Interruptions.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>

namespace kyxhost {
namespace {

std::atomic<int> g_status{0};

// Runs on a thread of its own. Ctrl-C and Ctrl-Break are answered as handled;
// a closing console ends the process when the handler returns, so the handler
// waits and the main thread cleans up and exits first.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (g_status.exchange(130) != 0) return FALSE;  // asked twice: end now
      return TRUE;
    case CTRL_CLOSE_EVENT:
      g_status.store(129);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// Windows has no signal for a closed pipe: the write fails by itself.
void IgnoreBrokenPipes() {}

// A Ctrl-C asked twice ends the process through the system's own handler;
// Windows does not let a file that is open for writing be removed then.
void RemoveOnForcedExit(const std::string&) {}

int InterruptionExitStatus() { return g_status.load(); }

}  // namespace kyxhost
