#include "tools/kyxhost/lib/PluginLog.h"

#include <mutex>

namespace kyxhost {
namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

std::vector<std::string> TakePluginLogLines() {
  std::lock_guard<std::mutex> lock(LogMutex());
  std::vector<std::string> lines;
  lines.swap(LogLines());
  return lines;
}

extern "C" void FFGL_CALL KyxHostLogCallback(char* text) {
  try {
    std::lock_guard<std::mutex> lock(LogMutex());
    LogLines().emplace_back(text ? text : "");
  } catch (...) {
    // A lost log line is better than an exception inside the plugin.
  }
}

}  // namespace kyxhost
