// The --out names kyxhost refuses before anything is opened for writing:
// one that would write over the input, and a media file it cannot make
// (any name FFmpeg takes for one other than a clip's or a PNG's).
#pragma once

#include <string>

namespace kyxhost {

// Empty when `out` may be written for `input` (as OpenInputSource takes
// it); otherwise the reason, one line. The input is the same file by any
// path: symbolic and hard links count.
std::string RefuseOutput(const std::string& input, const std::string& out);

}  // namespace kyxhost
