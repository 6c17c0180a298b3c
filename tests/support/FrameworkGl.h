// GL helpers for tests that look inside the framework: a fresh headless
// context per test, and a framework target read back as floats.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ffgl/ffglex/FFGLFBO.h"
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/Image.h"

namespace kyxtest {

class GlContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = kyxhost::GlContext::Create(&error);
    ASSERT_NE(context_, nullptr) << error;
  }
  std::unique_ptr<kyxhost::GlContext> context_;
};

// Rows bottom-up, as GL stores them.
inline kyxhost::FloatImage ReadTexture(const ffglex::FFGLFBO& target) {
  kyxhost::FloatImage image(target.GetWidth(), target.GetHeight());
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.GetGLID());
  glReadPixels(0, 0, target.GetWidth(), target.GetHeight(), GL_RGBA, GL_FLOAT, image.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
  return image;
}

}  // namespace kyxtest
