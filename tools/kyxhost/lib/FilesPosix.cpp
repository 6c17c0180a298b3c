/*
 * Implements the UTF-8 file and descriptor helpers directly on POSIX calls, since paths are
 * already bytes.
 */
#include "tools/kyxhost/lib/Files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kyxhost {

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// tmpfile's file is deleted automatically when it is closed.
std::FILE* OpenScratchFile() { return std::tmpfile(); }

// stat follows symbolic links, so a link is identified as its target.
bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  identity->device = static_cast<std::uint64_t>(status.st_dev);
  identity->file = static_cast<std::uint64_t>(status.st_ino);
  return true;
}

int DescriptorOf(std::FILE* file) { return fileno(file); }

int DuplicateDescriptor(int descriptor) { return dup(descriptor); }

// dup2 returns `onto` on success and -1 on failure, hence the test for >= 0.
bool RedirectDescriptor(int from, int onto) { return dup2(from, onto) >= 0; }

void CloseDescriptor(int descriptor) { close(descriptor); }

}  // namespace kyxhost
