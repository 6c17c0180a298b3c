// The --out names kyxhost refuses before anything is opened for writing:
// one that would write over the input, and a video file it cannot make.
#pragma once

#include <string>

namespace kyxhost {

// Empty when `out` may be written for `input` (as OpenInputSource takes
// it); otherwise the reason, one line. The input is the same file by any
// path: symbolic and hard links count.
std::string RefuseOutput(const std::string& input, const std::string& out);

}  // namespace kyxhost
