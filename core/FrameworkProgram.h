// Compiling the programs of the stages: the framework's own, from a file
// under shaders/, and the effect's assembled ones.
#pragma once

#include <string_view>

#include "ffgl/ffglex/FFGLShader.h"

namespace kyx {

// A framework program: the passthrough vertex program and `fragmentFile`,
// with `defines` (when given) after its #version line.
bool CompileFrameworkProgram(ffglex::FFGLShader& shader, const char* fragmentFile, const char* defines = nullptr);

// An effect program: the effect vertex program and `preamble` followed by `text`.
bool CompileEffectProgram(ffglex::FFGLShader& shader, std::string_view preamble, std::string_view text);

}  // namespace kyx
