/*
 * Reads the version of the current context and reports whether it is at least 4.1.
 */
#include "tools/kyxhost/lib/GlVersion.h"

#include "ffgl/GlApi.h"

namespace kyxhost {

bool CurrentContextIsGl41(const char* what, std::string* error) {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Folds the version into one number: 4.6 gives 46 and passes, 3.3 gives 33 and fails.
  if (major * 10 + minor >= 41) return true;
  *error = std::string(what) + " is OpenGL " + std::to_string(major) + "." + std::to_string(minor) + ", 4.1 is needed";
  return false;
}

}  // namespace kyxhost
