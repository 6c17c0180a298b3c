/*
 * Wraps dlopen, dlsym and dlclose; a failed load copies the loader's dlerror message into *error,
 * with a fallback text when dlerror gives null, and a null error pointer skips the report.
 */
#include "tools/kyxhost/lib/SharedLibrary.h"

#include <dlfcn.h>

namespace kyxhost {

void* LoadSharedLibrary(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && error) {
    const char* reason = dlerror();
    *error = reason ? reason : "unknown reason";
  }
  return handle;
}

void* SharedLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void UnloadSharedLibrary(void* library) { dlclose(library); }

}  // namespace kyxhost
