#include "tools/kyxhost/lib/Files.h"

#include <unistd.h>

namespace kyxhost {

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* OpenScratchFile() { return std::tmpfile(); }

int DescriptorOf(std::FILE* file) { return fileno(file); }

int DuplicateDescriptor(int descriptor) { return dup(descriptor); }

bool RedirectDescriptor(int from, int onto) { return dup2(from, onto) >= 0; }

void CloseDescriptor(int descriptor) { close(descriptor); }

}  // namespace kyxhost
