// Files named by UTF-8 paths, and the descriptor juggling that catches what
// a plugin writes to standard error. On Windows paths are widened, so folders
// outside the ANSI code page work.
#pragma once

#include <cstdio>
#include <string>

namespace kyxhost {

// fopen with a UTF-8 path; null on failure (errno set).
std::FILE* OpenFile(const std::string& path, const char* mode);

// A temporary file open for reading and writing, removed when closed.
std::FILE* OpenScratchFile();

constexpr int kStandardErrorDescriptor = 2;
int DescriptorOf(std::FILE* file);
int DuplicateDescriptor(int descriptor);  // -1 on failure
bool RedirectDescriptor(int from, int onto);  // `onto` then refers to what `from` does
void CloseDescriptor(int descriptor);

}  // namespace kyxhost
