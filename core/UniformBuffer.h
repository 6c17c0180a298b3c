// A uniform buffer owned by a stage: made with its size once, filled once a
// frame, bound to a binding point for the passes that read it.
#pragma once

#include "ffgl/GlApi.h"

#include <cstddef>

#include "ffgl/ffglex/FFGLShader.h"

namespace kyx {

class UniformBuffer {
 public:
  // Makes the buffer (no contents yet); false when the driver gives none.
  bool Initialise(std::size_t size);
  void Release();
  bool Exists() const { return buffer_ != 0; }
  GLuint GetGLID() const { return buffer_; }
  // Replaces the contents with `size` bytes (at most the made size).
  void Upload(const void* data, std::size_t size) const;

 private:
  GLuint buffer_ = 0;
  std::size_t size_ = 0;
};

// Points a program's uniform block `name` at `binding`; true when the
// program has the block.
bool BindUniformBlock(const ffglex::FFGLShader& program, const char* name, GLuint binding);

// Binds a buffer to a uniform binding point; on leaving unbinds the point.
class ScopedUniformBlock {
 public:
  ScopedUniformBlock(GLuint binding, const UniformBuffer& buffer) : binding_(binding) {
    glBindBufferBase(GL_UNIFORM_BUFFER, binding_, buffer.GetGLID());
  }
  ~ScopedUniformBlock() { glBindBufferBase(GL_UNIFORM_BUFFER, binding_, 0); }
  ScopedUniformBlock(const ScopedUniformBlock&) = delete;
  ScopedUniformBlock& operator=(const ScopedUniformBlock&) = delete;

 private:
  GLuint binding_;
};

}  // namespace kyx
