/*
 * Opens the OpenGL framework once, on first lookup, and resolves names in it.
 */
#include "ffgl/OpenGlFramework.h"

#include <dlfcn.h>

namespace ffgl {

void* OpenGlFrameworkSymbol(const char* name) {
  static void* const framework = dlopen(kOpenGlFrameworkPath, RTLD_LAZY | RTLD_LOCAL);
  return framework ? dlsym(framework, name) : nullptr;
}

}  // namespace ffgl
