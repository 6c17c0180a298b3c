// Counts the GL objects alive in the current context. Mesa never reuses a
// freed name, so the names seen so far are scanned rather than the next name
// compared.
#pragma once

#include <string>

namespace kyxtest {

struct GlObjectCensus {
  int textures = 0;
  int framebuffers = 0;
  int programs = 0;
  int shaders = 0;
  int buffers = 0;
  int vertexArrays = 0;
  int queries = 0;

  static GlObjectCensus Take(unsigned highestName = 4096);
  bool operator==(const GlObjectCensus& o) const;
  std::string Describe() const;
};

}  // namespace kyxtest
