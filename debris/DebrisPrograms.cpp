/*
 * Builds the text after each debris program's version line: the DebrisFrame block, plus the
 * composite's shape define.
 */
#include "debris/DebrisPrograms.h"

#include "shaders/ShaderResources.h"

namespace kyx {

std::string DebrisProgramDefines() { return std::string(ShaderSource("debris_frame.glsl")); }

std::string DebrisCompositeDefines(int shape) {
  return "#define FX_DEBRIS_SHAPE " + std::to_string(shape) + "\n" + DebrisProgramDefines();
}

}  // namespace kyx
