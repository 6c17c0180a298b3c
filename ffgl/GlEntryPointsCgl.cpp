#include "ffgl/GlEntryPoints.h"

#include <mutex>
#include <string>

#include "ffgl/GlApi.h"
#include "ffgl/HostLog.h"
#include "ffgl/OpenGlFramework.h"

namespace ffgl {

std::string LoadCoreEntryPoints(void* (*lookup)(const char* name)) {
  if (!lookup("glGetString"))
    return std::string("Kyx: no OpenGL at ") + kOpenGlFrameworkPath + " (the framework did not open)";
  if (const char* missing = kyxgl::LoadEntryPoints(lookup))
    return std::string("Kyx: the OpenGL framework has no ") + missing + "; OpenGL 4.1 core is needed";
  return {};
}

// A failure is told to the host's log at every instantiation it refuses, not
// only the first, so that a host opening its log later still sees why.
bool LoadGlEntryPointsOnce() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] { failure = LoadCoreEntryPoints(&OpenGlFrameworkSymbol); });
  if (failure.empty()) return true;
  SendToHostLog(failure + "\n");
  return false;
}

}  // namespace ffgl
