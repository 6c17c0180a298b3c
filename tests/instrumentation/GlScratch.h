// A headless GL context with a small framebuffer to draw into, for the
// timer tests: each stage gets a little real GPU work to measure.
#pragma once

#include <GL/glew.h>

#include <memory>
#include <string>

#include "tools/kyxhost/lib/GlContext.h"

namespace kyxtest {

class GlScratch {
 public:
  // Null (with *error filled) when no context can be made.
  static std::unique_ptr<GlScratch> Create(std::string* error);
  ~GlScratch();

  // Clears the scratch target a few times.
  void Work();

 private:
  GlScratch() = default;
  std::unique_ptr<kyxhost::GlContext> context_;
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
};

}  // namespace kyxtest
