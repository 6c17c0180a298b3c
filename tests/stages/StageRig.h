// What a stage needs to run alone: a headless context, the screen quad, a
// frame context made from values, small input textures, and a host
// framebuffer to draw into and read back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/FrameContext.h"
#include "core/FrameStepClock.h"
#include "core/BarCounter.h"
#include "ffgl/FFGL.h"
#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "tools/kyxhost/lib/GlContext.h"

namespace stagetest {

using Rgba = std::array<float, 4>;

// A w x h picture, rows from the bottom like GL.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;
  Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  static Picture Filled(int w, int h, Rgba value);
};

// A texture of a picture, in `format` (GL_RGBA8 or a float format); deleted with the object.
class Texture {
 public:
  Texture(const Picture& picture, GLenum format);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  GLuint id() const { return id_; }

 private:
  GLuint id_ = 0;
};

// Reads a texture's level 0 as floats.
Picture ReadTexture(GLuint texture, int width, int height);
Picture ReadTarget(const ffglex::FFGLFBO& target);

class StageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context_ = kyxhost::GlContext::Create(&contextError_); }
  static void TearDownTestSuite() { context_.reset(); }
  void SetUp() override;
  void TearDown() override;

  // A frame of the host's viewport w x h drawing into `host` (0: none), its
  // input `input` (w x h, all of it used), fields of `field`, the parameters
  // at their defaults unless `params` says otherwise.
  kyx::FrameContext Frame(int w, int h, GLuint input, kyx::Size2 field, GLuint host = 0);

  ffglex::FFGLScreenQuad quad_;
  kyx::FrameStepClock steps_;
  kyx::BarCounter bars_;
  ffgl::FFGLTextureStruct input_{};
  double time_ = 1.0;
  static inline std::unique_ptr<kyxhost::GlContext> context_;
  static inline std::string contextError_;
};

}  // namespace stagetest
