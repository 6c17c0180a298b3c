/*
 * Flushes standard output and checks its error flag, so earlier lost writes are caught too, naming
 * errno's reason when set.
 */
#include "tools/kyxhost/commands/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kyxhost {

bool FlushStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  const int code = errno;
  std::fprintf(stderr, "kyxhost: cannot write to standard output: %s\n",
               code ? std::strerror(code) : "write error");
  return false;
}

}  // namespace kyxhost
