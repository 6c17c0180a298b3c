// GLSL texts of the framework, embedded at build time from the .glsl files
// under shaders/ and beside each effect.
#pragma once

#include <string_view>

namespace kyx {

// The text of the named file (file name only, e.g. "common_library.glsl");
// empty when no such file was embedded.
std::string_view ShaderSource(const char* name);

}  // namespace kyx
