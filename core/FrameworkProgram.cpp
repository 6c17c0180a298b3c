/*
 * Both compilers pair a vertex file from the shader resources with an assembled fragment text and
 * return the result of FFGLShader::Compile.
 */
#include "core/FrameworkProgram.h"

#include <string>

#include "core/ShaderAssembly.h"
#include "shaders/ShaderResources.h"

namespace kyx {

bool CompileFrameworkProgram(ffglex::FFGLShader& shader, const char* fragmentFile, const char* defines) {
  return shader.Compile(ShaderSource("passthrough_vertex.glsl"), FrameworkFragmentText(fragmentFile, defines));
}

bool CompileEffectProgram(ffglex::FFGLShader& shader, std::string_view preamble, std::string_view text) {
  // The preamble comes first, unchanged, followed by the effect text.
  std::string fragment(preamble);
  fragment += text;
  return shader.Compile(ShaderSource("sdk_effect_vertex.glsl"), fragment);
}

}  // namespace kyx
