/*
 * Windows build: text goes to an attached debugger through OutputDebugStringA.
 */
#include "ffgl/DebuggerOutput.h"

#include <windows.h>

namespace ffgl {

void WriteDebuggerOutput(const char* text) { OutputDebugStringA(text); }

}  // namespace ffgl
