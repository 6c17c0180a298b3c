/*
 * Path existence and append-open for Windows and POSIX, chosen at compile time by _WIN32; Windows
 * widens paths before calling the wide-character C runtime.
 */
#include "instrumentation/PathAccess.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#endif

namespace kyx {

#ifdef _WIN32

// Tries strict UTF-8 first, then the ANSI code page. Each conversion is measured before it is
// written. An empty input, a failed measurement or a count mismatch gives an empty string.
std::wstring WidePath(const std::string& path) {
  if (path.empty()) return std::wstring();
  const int size = static_cast<int>(path.size());
  UINT codePage = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  // Passing the explicit byte length means no terminator is counted.
  int count = MultiByteToWideChar(codePage, flags, path.data(), size, nullptr, 0);
  if (count <= 0) {
    codePage = CP_ACP;
    flags = 0;
    count = MultiByteToWideChar(codePage, flags, path.data(), size, nullptr, 0);
    if (count <= 0) return std::wstring();
  }
  std::wstring wide(static_cast<size_t>(count), L'\0');
  if (MultiByteToWideChar(codePage, flags, path.data(), size, wide.data(), count) != count) {
    return std::wstring();
  }
  return wide;
}

std::string Utf8FromWide(const wchar_t* text) {
  // The count includes the terminator; 1 means an empty text.
  const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // A count of 1 is just the terminator, so the result is empty.
  if (count <= 1) return std::string();
  std::string utf8(static_cast<size_t>(count), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), count, nullptr, nullptr) != count) {
    return std::string();
  }
  // Trims the terminator that the count included.
  utf8.resize(static_cast<size_t>(count) - 1);
  return utf8;
}

bool PathExists(const std::string& path) {
  const std::wstring wide = WidePath(path);
  struct _stat64 status;
  // An empty wide path makes _wstat64 fail, so the result is false.
  return _wstat64(wide.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path) {
  const std::wstring wide = WidePath(path);
  return _wfopen(wide.c_str(), L"ab");
}

#else

bool PathExists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path) { return std::fopen(path.c_str(), "ab"); }

#endif

}  // namespace kyx
