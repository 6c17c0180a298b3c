/*
 * Asks the current context for one new object of each kind, takes the largest name and deletes
 * them all again. The answer is therefore a name that was just freed, not a live object.
 */
#include "tools/kyxhost/lib/GlNames.h"

#include "ffgl/GlApi.h"

#include <algorithm>

namespace kyxhost {

unsigned HighestGlNameHandedOut() {
  GLuint texture = 0, framebuffer = 0, buffer = 0, vertexArray = 0, query = 0;
  glGenTextures(1, &texture);
  glGenFramebuffers(1, &framebuffer);
  glGenBuffers(1, &buffer);
  glGenVertexArrays(1, &vertexArray);
  glGenQueries(1, &query);
  const GLuint program = glCreateProgram();
  // With names 3, 5, 2, 1, 1 and 4, the answer is 5.
  const GLuint highest = std::max({texture, framebuffer, buffer, vertexArray, query, program});
  glDeleteTextures(1, &texture);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteQueries(1, &query);
  glDeleteProgram(program);
  return highest;
}

}  // namespace kyxhost
