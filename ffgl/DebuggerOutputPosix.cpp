#include "ffgl/DebuggerOutput.h"

namespace ffgl {

// Linux debuggers read standard output; there is no separate channel.
void WriteDebuggerOutput(const char*) {}

}  // namespace ffgl
