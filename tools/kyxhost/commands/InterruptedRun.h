// How a timing command ends when asked to stop (Ctrl-C, kill): after the
// frame in hand, with one line and the shell's status for the signal, as a
// render does.
#pragma once

#include <cstdio>
#include <string>

#include "tools/kyxhost/lib/Interruptions.h"

namespace kyxhost {

// `status` from InterruptionExitStatus; `done` of `total` frames were run.
inline int EndInterrupted(int status, long done, long total) {
  std::fprintf(stderr, "kyxhost: interrupted after %ld of %ld frames; nothing measured\n", done, total);
  return status;
}

}  // namespace kyxhost
