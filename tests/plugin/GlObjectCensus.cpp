/*
 * Counts the live GL objects of seven kinds in the current context by asking each glIs* query
 * about every name from 1 up to a ceiling. Two counts taken around some work are compared with
 * operator==, and Describe prints both when they differ. Objects named above the ceiling are not
 * counted.
 */
#include "plugin/GlObjectCensus.h"

#include <GL/glew.h>

#include <sstream>

namespace kyxtest {

GlObjectCensus GlObjectCensus::Take(unsigned highestName) {
  GlObjectCensus c;
  // Name 0 never counts as a live object, so the scan starts at 1. One name can add to several
  // counts, because each kind of GL object has its own name space.
  for (GLuint name = 1; name <= highestName; ++name) {
    c.textures += glIsTexture(name) ? 1 : 0;
    c.framebuffers += glIsFramebuffer(name) ? 1 : 0;
    c.programs += glIsProgram(name) ? 1 : 0;
    c.shaders += glIsShader(name) ? 1 : 0;
    c.buffers += glIsBuffer(name) ? 1 : 0;
    c.vertexArrays += glIsVertexArray(name) ? 1 : 0;
    c.queries += glIsQuery(name) ? 1 : 0;
  }
  return c;
}

bool GlObjectCensus::operator==(const GlObjectCensus& o) const {
  return textures == o.textures && framebuffers == o.framebuffers && programs == o.programs &&
         shaders == o.shaders && buffers == o.buffers && vertexArrays == o.vertexArrays && queries == o.queries;
}

std::string GlObjectCensus::Describe() const {
  std::ostringstream out;
  out << "textures " << textures << ", framebuffers " << framebuffers << ", programs " << programs
      << ", shaders " << shaders << ", buffers " << buffers << ", vertex arrays " << vertexArrays
      << ", queries " << queries;
  return out.str();
}

}  // namespace kyxtest
