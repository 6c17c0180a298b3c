// Loading a shared library at run time and finding its symbols: dlopen on
// Linux and macOS, LoadLibrary on Windows.
#pragma once

#include <string>

namespace kyxhost {

// Loads `path` (UTF-8) with every symbol resolved now and none made global;
// null with *error set to the loader's reason on failure.
void* LoadSharedLibrary(const std::string& path, std::string* error);

// The address of an exported symbol; null when there is none.
void* SharedLibrarySymbol(void* library, const char* name);

void UnloadSharedLibrary(void* library);

}  // namespace kyxhost
