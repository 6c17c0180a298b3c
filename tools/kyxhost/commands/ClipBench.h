// `kyxhost bench --input VIDEO`: what turning a video into a clip costs on
// top of the effect. In one run it times the effect alone over frames of the
// video already on the GPU, then the whole path: decoding, upload, effect,
// read-back and encoding into a clip that is thrown away afterwards.
#pragma once

#include <string>

#include "tools/kyxhost/commands/BenchCommand.h"

namespace kyxhost {

// Exit codes as RunBenchCommand's.
int RunClipBench(const BenchOptions& options);

// The codec of the whole path's clip: `chosen`, or the default of its container.
std::string ClipBenchCodec(const std::string& chosen);

}  // namespace kyxhost
