#include "ffgl/ContextKey.h"

#include <EGL/egl.h>
#include <GL/glx.h>

namespace ffgl {

// Hosts on Linux run on EGL or GLX; whichever has a current context names it.
void* CurrentGlContextKey() {
  if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) return egl;
  return reinterpret_cast<void*>(glXGetCurrentContext());
}

}  // namespace ffgl
