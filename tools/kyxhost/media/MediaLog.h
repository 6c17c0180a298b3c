// FFmpeg writes its own diagnostics to standard error; kyxhost reports every
// failure itself in one line, so only FFmpeg's fatal messages stay on.
#pragma once

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace kyxhost {

inline void QuietMediaLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

}  // namespace kyxhost
