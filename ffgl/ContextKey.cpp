/*
 * Returns the handle of the GL context current on this thread, with the window system chosen at
 * compile time; outside Windows and macOS, GLX is asked only when no EGL context is current.
 */
#include "ffgl/ContextKey.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <OpenGL/OpenGL.h>
#else
#include <EGL/egl.h>
#include <GL/glx.h>
#endif

namespace ffgl {

void* CurrentGlContextKey() {
#if defined(_WIN32)
  return reinterpret_cast<void*>(wglGetCurrentContext());
#elif defined(__APPLE__)
  return reinterpret_cast<void*>(CGLGetCurrentContext());
#else
  if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) return egl;
  return reinterpret_cast<void*>(glXGetCurrentContext());
#endif
}

}  // namespace ffgl
