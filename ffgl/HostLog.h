// The log function a host hands over with SetLogCallback. Hosts that show no
// standard output (most on Windows) show their log, so errors a user must see
// go there too.
#pragma once

#include <string>

#include "ffgl/FFGL.h"

namespace ffgl {

// Null forgets the host's function.
void SetHostLog(LogFunc log);

// Sends `text` to the host's log function when there is one; else nothing.
void SendToHostLog(const std::string& text);

}  // namespace ffgl
