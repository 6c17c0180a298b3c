// Builds one of kyxhost's own programs from its embedded GLSL texts.
#pragma once

#include <cstdint>
#include <string>

namespace kyxhost {

// Compiles `vertexFile` and `fragmentFile` (names in the embedded table) and
// links them. The program name, or 0 with *error naming what failed (`what`
// says which program it was).
std::uint32_t BuildGlslProgram(const char* vertexFile, const char* fragmentFile, const char* what,
                               std::string* error);

}  // namespace kyxhost
