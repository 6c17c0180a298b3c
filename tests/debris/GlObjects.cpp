/*
 * Builds GL objects for the debris tests: a texture with its framebuffer, and pass-through
 * programs linked from embedded shader text. Each function binds what it needs and unbinds it
 * again, so texture and framebuffer bindings end at 0. Each name is wrapped in an owner as soon as
 * it is made, so failure paths and dropped targets delete it.
 */
#include "GlObjects.h"

#include "core/ShaderAssembly.h"
#include "shaders/ShaderResources.h"

namespace kyxtest {

// The texture is wrapped before any check can fail, so an incomplete target still frees its
// texture and framebuffer when it is dropped.
bool RenderTarget::Make(int w, int h, GLenum internalFormat, const void* pixels) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  texture = GlTexture(tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Only RGBA8 takes unsigned bytes; every other internal format is fed as float data.
  const GLenum type = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, GL_RGBA, type, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A single level keeps the texture complete under linear filtering without mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);

  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  framebuffer = GlFramebuffer(fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Size and format are stored even when the framebuffer is incomplete; Upload and Clear rely on
  // them.
  width = w;
  height = h;
  format = internalFormat;
  return complete;
}

void RenderTarget::Upload(const void* pixels) {
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA,
                  format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void RenderTarget::Clear(float r, float g, float b, float a) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
  // Leaves the viewport at the target's size after returning.
  glViewport(0, 0, width, height);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

namespace {

// `defines`, when given, goes right after the #version line, as the
// framework puts them.
GLuint CompileStage(GLenum kind, const char* file, std::string* log, const char* defines = nullptr) {
  // Only fragment text goes through the framework's assembly with the defines; vertex text is
  // taken as stored and never gets defines.
  const std::string text = kind == GL_FRAGMENT_SHADER ? kyx::FrameworkFragmentText(file, defines)
                                                      : std::string(kyx::ShaderSource(file));
  // Empty text is treated as an unknown resource name.
  if (text.empty()) {
    *log = std::string("no embedded text named ") + file;
    return 0;
  }
  GLuint shader = glCreateShader(kind);
  const GLchar* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The compile log is cut to 4095 characters.
    char buffer[4096] = {};
    glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
    *log = std::string(file) + ": " + buffer;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlProgram LinkPassProgram(const char* fragmentFile, std::string* log, const char* defines) {
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, "passthrough_vertex.glsl", log);
  if (!vertex) return GlProgram();
  GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentFile, log, defines);
  // The vertex shader is freed here because nothing owns it yet.
  if (!fragment) {
    glDeleteShader(vertex);
    return GlProgram();
  }
  GlProgram program(glCreateProgram());
  glAttachShader(program.get(), vertex);
  glAttachShader(program.get(), fragment);
  glLinkProgram(program.get());
  // Attached shaders stay alive inside the program; deleting them here only drops this code's
  // handles.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program.get(), GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[4096] = {};
    glGetProgramInfoLog(program.get(), sizeof buffer, nullptr, buffer);
    *log = std::string(fragmentFile) + " (link): " + buffer;
    // The local program's destructor deletes the program that failed to link.
    return GlProgram();
  }
  return program;
}

}  // namespace kyxtest
