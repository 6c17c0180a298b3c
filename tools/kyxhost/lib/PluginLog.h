// Lines a plugin sends through the log callback kyxhost installs with
// SetLogCallback. The callback has no user pointer, so the lines of every
// loaded plugin go to one process-wide list.
#pragma once

#include <string>
#include <vector>

#include "ffgl/FFGL.h"

namespace kyxhost {

// The lines received since the last call, oldest first; clears the list.
std::vector<std::string> TakePluginLogLines();

// The callback itself (the FFGL calling convention, never throws into the
// plugin).
extern "C" void FFGL_CALL KyxHostLogCallback(char* text);

}  // namespace kyxhost
