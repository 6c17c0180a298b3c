/*
 * Builds kyxhost's own GL programs from shader texts embedded in the binary. Each stage is
 * compiled from its named text, then both are linked. Any failure names the file or program with
 * the driver's log in *error. No shader or program object is left behind on any failure path.
 */
#include "tools/kyxhost/commands/GlslProgram.h"

#include "ffgl/GlApi.h"

#include "shaders/ShaderResources.h"

namespace kyxhost {
namespace {

GLuint Compile(GLenum kind, const char* fileName, std::string* error) {
  std::string_view text = kyx::ShaderSource(fileName);
  // An empty text means the name is not in the embedded table; no shader object is created then.
  if (text.empty()) {
    *error = std::string("no embedded shader ") + fileName;
    return 0;
  }
  GLuint shader = glCreateShader(kind);
  const GLchar* source = text.data();
  GLint length = static_cast<GLint>(text.size());
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    // One byte is held back so the zero-filled buffer stays terminated whatever length the driver
    // writes.
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    *error = std::string(fileName) + " does not compile: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::uint32_t BuildGlslProgram(const char* vertexFile, const char* fragmentFile, const char* what,
                               std::string* error) {
  GLuint vertex = Compile(GL_VERTEX_SHADER, vertexFile, error);
  if (!vertex) return 0;
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentFile, error);
  if (!fragment) {
    glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Once the program is linked, the shaders are no longer needed. While still attached they are
  // only flagged for deletion and go with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
    *error = std::string(what) + " does not link: " + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace kyxhost
