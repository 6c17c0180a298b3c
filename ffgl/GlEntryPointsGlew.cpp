/*
 * Loads the GL entry points through GLEW once per process and reports whether they can be used. A
 * GLEW_OK result is always accepted. The kGlewNoGlxDisplay result is accepted only when the
 * context's own version string reads 4.1 or newer and glUseProgram and glGenFramebuffers both
 * resolved.
 */
#include "ffgl/GlEntryPoints.h"

#include <GL/glew.h>

#include <mutex>

namespace ffgl {

namespace {
constexpr unsigned kGlewNoGlxDisplay = 4;

// Reads the version with glGetString only: glGetIntegerv(GL_MAJOR_VERSION) may
// be missing when loading failed.
bool ContextVersion(int* major, int* minor) {
  const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!text) return false;
  int ma = 0, mi = 0;
  // Skips leading text to the first digit, so "4.6.0 NVIDIA" gives 4 and 6. Text with no '.' right
  // after the first number fails.
  const char* p = text;
  while (*p && (*p < '0' || *p > '9')) ++p;
  while (*p >= '0' && *p <= '9') ma = ma * 10 + (*p++ - '0');
  if (*p != '.') return false;
  ++p;
  while (*p >= '0' && *p <= '9') mi = mi * 10 + (*p++ - '0');
  *major = ma;
  *minor = mi;
  return true;
}
}  // namespace

bool AcceptGlewResult(unsigned glewResult, int glMajor, int glMinor) {
  if (glewResult == GLEW_OK) return true;
  if (glewResult != kGlewNoGlxDisplay) return false;
  return glMajor > 4 || (glMajor == 4 && glMinor >= 1);
}

bool LoadGlEntryPointsOnce() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] {
    glewExperimental = GL_TRUE;
    const unsigned result = glewInit();
    int major = 0, minor = 0;
    if (!ContextVersion(&major, &minor)) {
      loaded = result == GLEW_OK;
      return;
    }
    loaded = AcceptGlewResult(result, major, minor) && glUseProgram != nullptr &&
             glGenFramebuffers != nullptr;
  });
  return loaded;
}

}  // namespace ffgl
