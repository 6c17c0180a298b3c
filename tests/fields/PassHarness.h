// A small GL harness for driving one framework fragment program at a time:
// fixture textures in, a full-target quad drawn, float texels read back.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace fieldtest {

struct Texel {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Value of an 8-bit channel, for fixtures that must be exact in RGBA8.
constexpr float Byte(int n) { return static_cast<float>(n) / 255.0f; }

// A w x h grid of texels; row 0 is the bottom row, as GL stores it.
class Image {
 public:
  Image() = default;
  Image(int width, int height, Texel fill = {});

  int width() const { return width_; }
  int height() const { return height_; }
  Texel& at(int x, int y) { return texels_[static_cast<size_t>(y) * width_ + x]; }
  const Texel& at(int x, int y) const { return texels_[static_cast<size_t>(y) * width_ + x]; }
  const Texel* data() const { return texels_.data(); }
  Texel* data() { return texels_.data(); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Texel> texels_;
};

enum class Format { kRgba8, kRgba16F, kRgba32F };

// A texture with its own framebuffer, linear and edge-clamped like the
// framework's render targets, so it serves both as a pass input and a target.
class Target {
 public:
  Target(int width, int height, Format format);
  Target(const Image& contents, Format format);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  void Upload(const Image& contents);
  Image Read() const;

  GLuint texture() const { return texture_; }
  GLuint framebuffer() const { return framebuffer_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  Format format_;
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
};

// One fragment program from shaders/, linked with the pass-through vertex
// program, drawn as a quad over the whole of a target. Uniforms and textures
// are given by name; a name the program does not use fails the test, so a
// misspelt or optimised-away uniform cannot go unnoticed.
class Pass {
 public:
  // `defines` (when not empty) follow the program's #version line, as the stage compiles it.
  explicit Pass(const char* fragmentFile, const std::string& defines = {});
  ~Pass();
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  bool linked() const { return program_ != 0; }
  const std::string& log() const { return log_; }
  bool HasUniform(const char* name) const;

  Pass& Set(const char* name, float value);
  Pass& Set(const char* name, float x, float y);
  // Textures stay bound for the next Draw only.
  Pass& Texture(const char* sampler, int unit, const Target& source);
  void Draw(Target& destination);
  // Output 0 into `first`, output 1 into `second` (targets of one size).
  void Draw(Target& first, Target& second);

 private:
  GLint Location(const char* name) const;
  void DrawInto(GLuint framebuffer, int width, int height);

  std::string name_;
  std::string log_;
  GLuint program_ = 0;
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
  std::vector<std::pair<int, GLuint>> textures_;
};

// Base of every test here: one headless GL context for the whole executable,
// made current before each test.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// Uniform values worked out on the processor as the frame pipeline does.
float StabiliserAmin(double edgeSmooth, double frameStep);
float MotionDecay(double motionDecay, double frameStep);

}  // namespace fieldtest
