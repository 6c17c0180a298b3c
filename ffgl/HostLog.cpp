#include "ffgl/HostLog.h"

#include <atomic>
#include <vector>

namespace ffgl {
namespace {
std::atomic<LogFunc> g_hostLog{nullptr};
}

void SetHostLog(LogFunc log) { g_hostLog.store(log); }

void SendToHostLog(const std::string& text) {
  const LogFunc log = g_hostLog.load();
  if (!log) return;
  // The callback takes a mutable text; hand it a copy it may scribble on.
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  log(copy.data());
}

}  // namespace ffgl
