// File-system access for the performance log. Folder strings are 8-bit
// (UTF-8 where the platform has a choice); on Windows they are widened so
// that folders outside the ANSI code page still work.
#pragma once

#include <cstdio>
#include <string>

namespace kyx {

// True when the status of a file or folder at `path` can be read.
bool PathExists(const std::string& path);

// Opens `path` for appending without text translation ("ab"); null on failure.
std::FILE* OpenForAppend(const std::string& path);

#ifdef _WIN32
// UTF-8 with invalid sequences rejected, else the ANSI code page; an empty or
// unconvertible path gives an empty string.
std::wstring WidePath(const std::string& path);

// Wide-character text back to UTF-8; empty on failure.
std::string Utf8FromWide(const wchar_t* text);
#endif

}  // namespace kyx
