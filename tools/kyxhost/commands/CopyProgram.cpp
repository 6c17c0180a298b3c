#include "tools/kyxhost/commands/CopyProgram.h"

#include <GL/glew.h>

#include "shaders/ShaderResources.h"
#include "tools/kyxhost/lib/InputTexture.h"

namespace kyxhost {
namespace {

GLuint Compile(GLenum kind, const char* fileName, std::string* error) {
  std::string_view text = kyx::ShaderSource(fileName);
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
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    *error = std::string(fileName) + " does not compile: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

CopyProgram::~CopyProgram() {
  if (program_) glDeleteProgram(program_);
  if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
}

bool CopyProgram::Build(std::string* error) {
  GLuint vertex = Compile(GL_VERTEX_SHADER, "kyxhost_copy_vertex.glsl", error);
  if (!vertex) return false;
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, "kyxhost_copy_fragment.glsl", error);
  if (!fragment) {
    glDeleteShader(vertex);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  glLinkProgram(program_);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program_, sizeof log - 1, nullptr, log);
    *error = std::string("the copy program does not link: ") + log;
    return false;
  }
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "inputTexture"), 0);
  maxUVLocation_ = glGetUniformLocation(program_, "maxUV");
  glUseProgram(0);
  glGenVertexArrays(1, &vertexArray_);
  return true;
}

void CopyProgram::Draw(const InputTexture& input) const {
  const auto* record = input.Record();
  glUseProgram(program_);
  glUniform2f(maxUVLocation_, static_cast<float>(record->Width) / static_cast<float>(record->HardwareWidth),
              static_cast<float>(record->Height) / static_cast<float>(record->HardwareHeight));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, record->Handle);
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
}

}  // namespace kyxhost
