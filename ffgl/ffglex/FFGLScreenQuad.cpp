/*
 * Builds and draws the full-screen quad. It is six vertices of four position floats and two UV
 * floats, held in one static buffer and described once in a vertex array. Initialise releases any
 * earlier objects first, so a second call replaces them.
 */
#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <cstddef>

namespace ffglex {

namespace {
struct Vertex {
  float x, y, z, w;
  float u, v;
};
constexpr Vertex kVertices[6] = {
    {-1, -1, 0, 1, 0, 0}, {1, -1, 0, 1, 1, 0}, {1, 1, 0, 1, 1, 1},
    {-1, -1, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 1},  {-1, 1, 0, 1, 0, 1},
};
}  // namespace

bool FFGLScreenQuad::Initialise() {
  Release();
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  // If either name came back 0, both are freed and nothing is kept.
  if (!vao_ || !vbo_) {
    Release();
    return false;
  }
  GLint previousBuffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // The stride is sizeof(Vertex), six floats: position starts at offset 0 and UV at the fifth
  // float.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, u)));
  glBindVertexArray(0);
  // Only the array-buffer binding is restored. The vertex array keeps the buffer captured by
  // glVertexAttribPointer.
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
  return true;
}

void FFGLScreenQuad::Draw() const {
  if (!vao_) return;
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
}

void FFGLScreenQuad::Release() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  vbo_ = 0;
  vao_ = 0;
}

}  // namespace ffglex
