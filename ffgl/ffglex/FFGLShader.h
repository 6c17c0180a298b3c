// A linked vertex + fragment program. Linked programs are shared process-wide
// per GL context and source texts: a second compile of the same texts in the
// same context takes another reference instead of linking again.
#pragma once

#include "ffgl/GlApi.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ffglex {

struct SharedProgram;

class FFGLShader {
 public:
  FFGLShader() = default;
  ~FFGLShader() = default;  // releases no GL object: FreeGLResources does
  FFGLShader(const FFGLShader&) = delete;
  FFGLShader& operator=(const FFGLShader&) = delete;

  // Compiles and links, or shares an equal program of this context. On a
  // compile or link failure the driver log goes to standard output, the
  // debugger output and the host's log function (when the host gave one)
  // after "Vertex Shader error: " or "Fragment Shader error: ", nothing is
  // left behind and false is returned.
  bool Compile(std::string_view vertexText, std::string_view fragmentText);
  void FreeGLResources();

  bool IsReady() const { return program_ != 0; }
  GLuint GetGLID() const { return program_; }

  // Location of a uniform, looked up once per program and cached.
  GLint FindUniform(const char* name);

  void Set(const char* name, float v) { glUniform1f(FindUniform(name), v); }
  void Set(const char* name, float x, float y) { glUniform2f(FindUniform(name), x, y); }
  void Set(const char* name, float x, float y, float z, float w) {
    glUniform4f(FindUniform(name), x, y, z, w);
  }
  void SetInt(const char* name, int v) { glUniform1i(FindUniform(name), v); }

 private:
  SharedProgram* shared_ = nullptr;
  GLuint program_ = 0;
  std::vector<std::pair<std::string, GLint>> locations_;
};

// Number of programs linked in this process so far (shared reuse not counted).
unsigned long ProgramLinkCount();

}  // namespace ffglex
