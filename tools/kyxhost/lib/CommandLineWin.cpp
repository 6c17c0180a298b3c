/*
 * Rebuilds the arguments from the wide command line and converts each one to UTF-8.
 */
#include "tools/kyxhost/lib/CommandLine.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <filesystem>

namespace kyxhost {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the wide command line cannot be split, this falls back to main's argv unchanged.
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(std::filesystem::path(wide[i]).u8string());
  // CommandLineToArgvW allocates the array, and LocalFree must release it.
  LocalFree(wide);
  return arguments;
}

}  // namespace kyxhost
