#include "tools/kyxhost/lib/SharedLibrary.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>

namespace kyxhost {
namespace {

// "error 126: The specified module could not be found." and the like.
std::string SystemMessage(DWORD code) {
  std::string text = "error " + std::to_string(code);
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length && message) {
    std::wstring wide(message, length);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
    text += ": " + std::filesystem::path(wide).u8string();
  }
  if (message) LocalFree(message);
  return text;
}

}  // namespace

void* LoadSharedLibrary(const std::string& path, std::string* error) {
  // The library's own folder is searched for the DLLs it depends on, as a
  // host that loads plugins from a folder does.
  const std::wstring wide = std::filesystem::u8path(path).wstring();
  HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module && error) *error = SystemMessage(GetLastError());
  return reinterpret_cast<void*>(module);
}

void* SharedLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace kyxhost
