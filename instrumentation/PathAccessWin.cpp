/*
 * Windows path helpers. Paths are widened, trying UTF-8 with invalid sequences rejected and then
 * the ANSI code page, before the wide-character runtime is called. The documents folder comes from
 * SHGetFolderPathW, found in shell32.dll at run time and released after each lookup. Results are
 * converted back to UTF-8.
 */
#include "instrumentation/PathAccess.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace kyx {
namespace {

// UTF-8 with invalid sequences rejected, else the ANSI code page; an empty or
// unconvertible path gives an empty string.
std::wstring WidePath(const std::string& path) {
  if (path.empty()) return std::wstring();
  const int size = static_cast<int>(path.size());
  UINT codePage = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  // A null output buffer asks only for the needed count.
  int count = MultiByteToWideChar(codePage, flags, path.data(), size, nullptr, 0);
  if (count <= 0) {
    codePage = CP_ACP;
    flags = 0;
    count = MultiByteToWideChar(codePage, flags, path.data(), size, nullptr, 0);
    if (count <= 0) return std::wstring();
  }
  std::wstring wide(static_cast<size_t>(count), L'\0');
  // Anything short of the measured count is treated as failure.
  if (MultiByteToWideChar(codePage, flags, path.data(), size, wide.data(), count) != count) {
    return std::wstring();
  }
  return wide;
}

// Wide-character text back to UTF-8; empty on failure.
std::string Utf8FromWide(const wchar_t* text) {
  // The count includes the terminator; 1 means an empty text.
  const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 1) return std::string();
  std::string utf8(static_cast<size_t>(count), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), count, nullptr, nullptr) != count) {
    return std::string();
  }
  utf8.resize(static_cast<size_t>(count) - 1);
  return utf8;
}

}  // namespace

bool PathExists(const std::string& path) {
  const std::wstring wide = WidePath(path);
  struct _stat64 status;
  // An unconvertible path becomes empty, and stat on it fails.
  return _wstat64(wide.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path) {
  const std::wstring wide = WidePath(path);
  return _wfopen(wide.c_str(), L"ab");
}

char PathSeparator() { return '\\'; }

bool LookUpDocumentsFolder(std::string* folder) {
  using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  constexpr int kPersonalDocuments = 5;
  // The library is loaded on every call and freed before returning.
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  if (!shell) return false;
  bool found = false;
  auto getFolderPath =
      reinterpret_cast<GetFolderPathW>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
  if (getFolderPath) {
    // A fixed buffer of 260 wide characters receives the path.
    wchar_t buffer[260] = {};
    if (SUCCEEDED(getFolderPath(nullptr, kPersonalDocuments, nullptr, 0, buffer))) {
      *folder = Utf8FromWide(buffer);
      // A path that converts to nothing counts as not found.
      found = !folder->empty();
    }
  }
  FreeLibrary(shell);
  return found;
}

}  // namespace kyx
