// Files named by UTF-8 paths, and the descriptor juggling that catches what
// a plugin writes to standard error. On Windows paths are widened, so folders
// outside the ANSI code page work.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kyxhost {

// fopen with a UTF-8 path; null on failure (errno set).
std::FILE* OpenFile(const std::string& path, const char* mode);

// A temporary file open for reading and writing, removed when closed.
std::FILE* OpenScratchFile();

// What makes a file or folder itself whatever path reaches it: the device
// and inode (the volume and file index on Windows). Symbolic links are
// followed, so a link and its target, or two hard links, are the same file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity& other) const { return device == other.device && file == other.file; }
};

// False when `path` names nothing that can be looked at (missing, no access).
bool IdentifyFile(const std::string& path, FileIdentity* identity);

constexpr int kStandardErrorDescriptor = 2;
int DescriptorOf(std::FILE* file);
int DuplicateDescriptor(int descriptor);  // -1 on failure
bool RedirectDescriptor(int from, int onto);  // `onto` then refers to what `from` does
void CloseDescriptor(int descriptor);

}  // namespace kyxhost
