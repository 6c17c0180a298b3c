/*
 * Compiles, links and shares GL programs. Compile builds a key from the two stage texts joined by
 * two 0x1f bytes. Under one process-wide mutex it looks for an entry with the same context key and
 * text whose program GL still knows. A hit adds a reference; a miss links a new program and
 * appends an entry with one reference. FreeGLResources drops the reference and deletes the program
 * and the entry at zero. Entries live in a std::list, so the pointer each shader keeps stays valid
 * while other entries come and go.
 */
#include "ffgl/ffglex/FFGLShader.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>

#include "ffgl/ContextKey.h"
#include "ffgl/DebuggerOutput.h"
#include "ffgl/HostLog.h"

namespace ffglex {

// One linked program and the count of FFGLShader objects that point at it.
struct SharedProgram {
  void* context;
  std::string key;
  GLuint program;
  int references;
};

namespace {

std::mutex g_mutex;
std::list<SharedProgram> g_programs;
unsigned long g_linkCount = 0;

void ReportError(const char* prefix, const std::string& log) {
  std::string line = std::string(prefix) + log + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  ffgl::WriteDebuggerOutput(line.c_str());
  ffgl::SendToHostLog(line);
}

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The reported length includes the terminator, which is trimmed below with any other trailing
  // nulls.
  if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
  while (!log.empty() && log.back() == '\0') log.pop_back();
  return log;
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
  while (!log.empty() && log.back() == '\0') log.pop_back();
  return log;
}

GLuint CompileStage(GLenum stage, std::string_view text, const char* errorPrefix) {
  GLuint shader = glCreateShader(stage);
  if (!shader) return 0;
  const char* source = text.data();
  // Passing the length lets the views be texts that are not null-terminated.
  const GLint length = static_cast<GLint>(text.size());
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    ReportError(errorPrefix, ShaderLog(shader));
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(std::string_view vertexText, std::string_view fragmentText) {
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexText, "Vertex Shader error: ");
  if (!vertex) return 0;
  GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentText, "Fragment Shader error: ");
  if (!fragment) {
    glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  // The stages are detached and deleted right after linking, leaving the program as the only
  // object to free.
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  if (ok != GL_TRUE) {
    // A link failure is reported as the fragment stage's: the stage texts
    // compiled, so the mismatch is in what the fragment program expects.
    ReportError("Fragment Shader error: ", ProgramLog(program));
    glDeleteProgram(program);
    return 0;
  }
  // Counts new links only, and runs under the lock Compile holds.
  ++g_linkCount;
  return program;
}

}  // namespace

bool FFGLShader::Compile(std::string_view vertexText, std::string_view fragmentText) {
  // Any program held before is released first, so a failed compile leaves this shader empty.
  FreeGLResources();
  void* context = ffgl::CurrentGlContextKey();
  std::string key;
  key.reserve(vertexText.size() + fragmentText.size() + 2);
  // Texts "A" and "B" give the key A, two 0x1f bytes, then B.
  key.append(vertexText).append(1, '\x1f').append(1, '\x1f').append(fragmentText);

  std::lock_guard<std::mutex> lock(g_mutex);
  for (SharedProgram& entry : g_programs) {
    // An entry whose program GL no longer knows is passed over, and a fresh program is linked
    // instead.
    if (entry.context == context && entry.key == key && glIsProgram(entry.program)) {
      ++entry.references;
      shared_ = &entry;
      program_ = entry.program;
      return true;
    }
  }
  GLuint program = Link(vertexText, fragmentText);
  if (!program) return false;
  g_programs.push_back(SharedProgram{context, std::move(key), program, 1});
  shared_ = &g_programs.back();
  program_ = program;
  return true;
}

void FFGLShader::FreeGLResources() {
  locations_.clear();
  if (!shared_) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  // The decrement and erase run under the same mutex as Compile, so no Compile can take a
  // reference to an entry being removed.
  if (--shared_->references <= 0) {
    glDeleteProgram(shared_->program);
    for (auto it = g_programs.begin(); it != g_programs.end(); ++it) {
      if (&*it == shared_) {
        g_programs.erase(it);
        break;
      }
    }
  }
  shared_ = nullptr;
  program_ = 0;
}

GLint FFGLShader::FindUniform(const char* name) {
  for (const auto& entry : locations_)
    if (std::strcmp(entry.first.c_str(), name) == 0) return entry.second;
  GLint location = program_ ? glGetUniformLocation(program_, name) : -1;
  // Misses are cached too, as -1, so a uniform absent from the program is asked of GL only once.
  // The cache is cleared whenever the program changes.
  locations_.emplace_back(name, location);
  return location;
}

unsigned long ProgramLinkCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_linkCount;
}

}  // namespace ffglex
