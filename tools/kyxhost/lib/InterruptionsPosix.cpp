#include "tools/kyxhost/lib/Interruptions.h"

#include <signal.h>

#include <atomic>

namespace kyxhost {
namespace {

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

void Remember(int signal) { g_signal.store(signal); }

void Catch(int signal) {
  struct sigaction current;
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = Remember;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes carry on; the second request is not caught.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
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

int InterruptionExitStatus() {
  const int signal = g_signal.load();
  return signal ? 128 + signal : 0;
}

}  // namespace kyxhost
