/*
 * POSIX path helpers: existence through stat, binary append, '/' as separator, and a documents
 * folder taken from XDG_DOCUMENTS_DIR or $HOME.
 */
#include "instrumentation/PathAccess.h"

#include <sys/stat.h>

#include <cstdlib>

namespace kyx {

bool PathExists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path) { return std::fopen(path.c_str(), "ab"); }

char PathSeparator() { return '/'; }

bool LookUpDocumentsFolder(std::string* folder) {
  const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
  // An empty variable falls through to the next source.
  if (xdg && *xdg) {
    *folder = xdg;
    return true;
  }
  const char* home = std::getenv("HOME");
  if (home && *home) {
    *folder = std::string(home) + "/Documents";
    return true;
  }
  return false;
}

}  // namespace kyx
