// Text for an attached debugger, where the platform has such a channel.
#pragma once

namespace ffgl {

void WriteDebuggerOutput(const char* text);

}  // namespace ffgl
