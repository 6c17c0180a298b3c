// The plugin's log lines (SetLogCallback), echoed on standard error.
#pragma once

#include <cstdio>

#include "tools/kyxhost/lib/PluginLog.h"

namespace kyxhost {

inline void EchoPluginLog() {
  for (const std::string& line : TakePluginLogLines()) std::fprintf(stderr, "plugin log: %s\n", line.c_str());
}

}  // namespace kyxhost
