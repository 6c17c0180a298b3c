// Small owners for the GL objects the debris tests make. Each deletes its
// object when it goes out of scope; the tests keep the context alive longer
// than any of them.
#pragma once

#include <GL/glew.h>

#include <string>
#include <utility>

namespace kyxtest {

template <void (*Delete)(GLuint)>
class GlName {
 public:
  GlName() = default;
  explicit GlName(GLuint name) : name_(name) {}
  ~GlName() { Reset(); }
  GlName(GlName&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
  GlName& operator=(GlName&& other) noexcept {
    if (this != &other) {
      Reset();
      name_ = std::exchange(other.name_, 0);
    }
    return *this;
  }
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;

  GLuint get() const { return name_; }
  void Reset() {
    if (name_) Delete(name_);
    name_ = 0;
  }

 private:
  GLuint name_ = 0;
};

inline void DeleteTexture(GLuint n) { glDeleteTextures(1, &n); }
inline void DeleteFramebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
inline void DeleteBuffer(GLuint n) { glDeleteBuffers(1, &n); }
inline void DeleteVertexArray(GLuint n) { glDeleteVertexArrays(1, &n); }
inline void DeleteProgram(GLuint n) { glDeleteProgram(n); }

using GlTexture = GlName<DeleteTexture>;
using GlFramebuffer = GlName<DeleteFramebuffer>;
using GlBuffer = GlName<DeleteBuffer>;
using GlVertexArray = GlName<DeleteVertexArray>;
using GlProgram = GlName<DeleteProgram>;

// A colour texture with its framebuffer, made like the framework's targets:
// linear filtering, clamp-to-edge, one level.
struct RenderTarget {
  GlTexture texture;
  GlFramebuffer framebuffer;
  int width = 0;
  int height = 0;
  GLenum format = 0;

  // Returns false when the framebuffer is incomplete.
  bool Make(int w, int h, GLenum internalFormat, const void* pixels = nullptr);
  // Replaces the whole texture with `pixels` (RGBA; float for float formats,
  // unsigned bytes for RGBA8).
  void Upload(const void* pixels);
  void Clear(float r, float g, float b, float a);
};

// Compiles the pass-through vertex program with the named fragment text (both
// from the embedded shader resources) and links them. Empty and *log filled
// on failure.
GlProgram LinkPassProgram(const char* fragmentFile, std::string* log, const char* defines = nullptr);

}  // namespace kyxtest
