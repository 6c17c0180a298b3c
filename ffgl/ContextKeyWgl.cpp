/*
 * The current WGL context handle, or null when none is current.
 */
#include "ffgl/ContextKey.h"

#include <windows.h>

namespace ffgl {

void* CurrentGlContextKey() { return reinterpret_cast<void*>(wglGetCurrentContext()); }

}  // namespace ffgl
