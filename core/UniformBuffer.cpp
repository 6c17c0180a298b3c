/*
 * Wraps one GL uniform buffer. Initialise makes it with fixed storage, and Upload overwrites it
 * from the start. BindUniformBlock points a program's block at the binding point the buffer is
 * later bound to.
 */
#include "core/UniformBuffer.h"

#include <algorithm>

namespace kyx {

bool UniformBuffer::Initialise(std::size_t size) {
  // Re-initialising first deletes any earlier buffer.
  Release();
  glGenBuffers(1, &buffer_);
  if (buffer_ == 0) return false;
  glBindBuffer(GL_UNIFORM_BUFFER, buffer_);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  size_ = size;
  return true;
}

void UniformBuffer::Release() {
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  size_ = 0;
}

void UniformBuffer::Upload(const void* data, std::size_t size) const {
  glBindBuffer(GL_UNIFORM_BUFFER, buffer_);
  // Bytes beyond the made size are not written.
  glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(std::min(size, size_)), data);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

bool BindUniformBlock(const ffglex::FFGLShader& program, const char* name, GLuint binding) {
  const GLuint index = glGetUniformBlockIndex(program.GetGLID(), name);
  if (index == GL_INVALID_INDEX) return false;
  glUniformBlockBinding(program.GetGLID(), index, binding);
  return true;
}

}  // namespace kyx
