#include "tools/kyxhost/lib/Interruptions.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kyxhost {
namespace {

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

// The part file a forced end removes; the handler reads it only while
// g_removeReady is set, and the setter clears the flag while it writes.
char g_removePath[PATH_MAX];
std::atomic<bool> g_removeReady{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

// The first request is remembered; a second one ends the process now, the
// way the signal would have, without leaving the part file behind.
void Remember(int signal) {
  if (g_signal.exchange(signal) == 0) return;
  if (g_removeReady.load()) unlink(g_removePath);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void Catch(int signal) {
  struct sigaction current;
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = Remember;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes carry on.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchInterruptions() {
  Catch(SIGINT);
  Catch(SIGTERM);
  Catch(SIGHUP);
  // A write past the limit then fails with EFBIG and is reported.
  signal(SIGXFSZ, SIG_IGN);
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void RemoveOnForcedExit(const std::string& path) {
  g_removeReady.store(false);
  if (path.empty() || path.size() >= sizeof(g_removePath)) return;
  std::memcpy(g_removePath, path.c_str(), path.size() + 1);
  g_removeReady.store(true);
}

int InterruptionExitStatus() {
  const int signal = g_signal.load();
  return signal ? 128 + signal : 0;
}

}  // namespace kyxhost
