/*
 * Runs one fragment program at a time against fixture textures on a single headless GL context. A
 * global gtest environment creates the context lazily, and GlTest::SetUp makes it current before
 * each test. Target pairs a texture with its own framebuffer, so one object can be uploaded,
 * sampled and drawn into. Pass compiles and links a program and sets uniforms by name. It records
 * texture bindings and draws a quad in DrawInto, which binds everything, draws, then unbinds and
 * clears the recorded textures. Set and Texture calls must therefore precede each Draw.
 */
#include "tests/fields/PassHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/ShaderAssembly.h"
#include "shaders/ShaderResources.h"
#include "tools/kyxhost/lib/GlContext.h"

namespace fieldtest {
namespace {

// The context lives from the first test to the end of the run, torn down by
// gtest before static destruction.
class GlEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { context_.reset(); }

  // Creation is tried once. After a failure, `failed_` stops any retry, and every later test gets
  // the same stored error.
  bool Ensure(std::string* error) {
    if (!context_ && !failed_) {
      context_ = kyxhost::GlContext::Create(&error_);
      failed_ = !context_;
    }
    if (context_) context_->MakeCurrent();
    *error = error_;
    return context_ != nullptr;
  }

 private:
  std::unique_ptr<kyxhost::GlContext> context_;
  bool failed_ = false;
  std::string error_;
};

// Registration runs during static initialisation; gtest takes ownership of the environment and
// calls its TearDown.
GlEnvironment* const gEnvironment =
    static_cast<GlEnvironment*>(::testing::AddGlobalTestEnvironment(new GlEnvironment));

GLenum InternalFormat(Format format) {
  switch (format) {
    case Format::kRgba8: return GL_RGBA8;
    case Format::kRgba16F: return GL_RGBA16F;
    case Format::kRgba32F: return GL_RGBA32F;
  }
  // Reached only for a value outside the enumerators.
  return GL_RGBA8;
}

// Passing the length lets the string_view's text go in without a terminator. On failure the info
// log is appended, truncated to 4095 characters, and 0 is returned.
GLuint CompileStage(GLenum stage, std::string_view text, std::string* log) {
  GLuint shader = glCreateShader(stage);
  const char* source = text.data();
  GLint length = static_cast<GLint>(text.size());
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char buffer[4096] = {};
  glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
  *log += buffer;
  glDeleteShader(shader);
  return 0;
}

// Two triangles over the viewport: clip-space position and 0..1 texture coordinate.
constexpr float kQuad[] = {
    -1, -1, 0, 1, 0, 0,  1, -1, 0, 1, 1, 0,  1, 1, 0, 1, 1, 1,
    -1, -1, 0, 1, 0, 0,  1, 1, 0, 1, 1, 1,  -1, 1, 0, 1, 0, 1,
};

}  // namespace

void GlTest::SetUp() {
  std::string error;
  // A fatal assertion in SetUp skips the test body when no context exists.
  ASSERT_TRUE(gEnvironment->Ensure(&error)) << "no headless GL context: " << error;
}

Image::Image(int width, int height, Texel fill)
    : width_(width), height_(height), texels_(static_cast<size_t>(width) * height, fill) {}

Target::Target(int width, int height, Format format) : width_(width), height_(height), format_(format) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // The data pointer is null, so the type argument only describes absent data; storage is
  // allocated without contents.
  glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat(format), width, height, 0, GL_RGBA,
               format == Format::kRgba8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Limiting the texture to one level keeps it complete with no mipmaps built.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);

  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  // EXPECT rather than ASSERT, because a fatal assertion cannot return from a constructor.
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glClearColor(0, 0, 0, 0);
  glViewport(0, 0, width, height);
  // The clear gives each new target transparent black, which the motion pair relies on as its
  // cleared state.
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Target::Target(const Image& contents, Format format) : Target(contents.width(), contents.height(), format) {
  Upload(contents);
}

Target::~Target() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
}

// `contents` must match the target's size: the loops and the float path read width x height texels
// with no check.
void Target::Upload(const Image& contents) {
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (format_ == Format::kRgba8) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(width_) * height_ * 4);
    for (int i = 0; i < width_ * height_; ++i) {
      const Texel& t = contents.data()[i];
      for (float v : {t.r, t.g, t.b, t.a})
        bytes.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  } else {
    // Texel is four floats in RGBA order, so the array is passed directly. For RGBA16F, GL
    // converts to half precision on upload.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_FLOAT, contents.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

Image Target::Read() const {
  Image result(width_, height_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Every format is read back as floats, so RGBA8 texels return normalised; rows come bottom-up,
  // as Image expects.
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, result.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return result;
}

Pass::Pass(const char* fragmentFile, const std::string& defines) : name_(fragmentFile) {
  std::string_view vertexText = kyx::ShaderSource("passthrough_vertex.glsl");
  const std::string fragmentText =
      kyx::FrameworkFragmentText(fragmentFile, defines.empty() ? nullptr : defines.c_str());
  // A missing file is logged before any compile, and the constructor returns with no vertex array.
  // DrawInto then reports the failure, and glDelete calls on the zero names do nothing.
  if (vertexText.empty() || kyx::ShaderSource(fragmentFile).empty()) {
    log_ = std::string("not embedded: ") + fragmentFile;
    return;
  }
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexText, &log_);
  GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentText, &log_);
  if (vertex && fragment) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) {
      program_ = program;
    } else {
      char buffer[4096] = {};
      glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
      log_ += buffer;
      glDeleteProgram(program);
    }
  }
  if (vertex) glDeleteShader(vertex);
  if (fragment) glDeleteShader(fragment);

  // The quad is built even when linking failed, so every Pass has the same objects to free.
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Attribute 0 is the four-float clip position; attribute 1 is the two-float texture coordinate
  // at offset 4, with a 6-float stride.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(4 * sizeof(float)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

Pass::~Pass() {
  glDeleteBuffers(1, &vertexBuffer_);
  glDeleteVertexArrays(1, &vertexArray_);
  if (program_) glDeleteProgram(program_);
}

bool Pass::HasUniform(const char* name) const {
  // Unlike Location, this asks without recording a failure.
  return program_ && glGetUniformLocation(program_, name) >= 0;
}

GLint Pass::Location(const char* name) const {
  // A failed link and an inactive uniform both yield -1; the failure is non-fatal, and the setter
  // then skips the call.
  GLint location = program_ ? glGetUniformLocation(program_, name) : -1;
  if (location < 0) ADD_FAILURE() << name_ << " has no active uniform " << name;
  return location;
}

Pass& Pass::Set(const char* name, float value) {
  GLint location = Location(name);
  // glProgramUniform writes into the program without making it current.
  if (location >= 0) glProgramUniform1f(program_, location, value);
  return *this;
}

Pass& Pass::Set(const char* name, float x, float y) {
  GLint location = Location(name);
  if (location >= 0) glProgramUniform2f(program_, location, x, y);
  return *this;
}

Pass& Pass::Texture(const char* sampler, int unit, const Target& source) {
  GLint location = Location(sampler);
  if (location >= 0) glProgramUniform1i(program_, location, unit);
  // The binding is recorded even when the sampler lookup failed.
  textures_.emplace_back(unit, source.texture());
  return *this;
}

void Pass::Draw(Target& destination) {
  DrawInto(destination.framebuffer(), destination.width(), destination.height());
}

// The temporary framebuffer routes outputs 0 and 1 to two textures; the viewport comes from
// `first`.
void Pass::Draw(Target& first, Target& second) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.texture(), 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.texture(), 0);
  const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(2, outputs);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  DrawInto(framebuffer, first.width(), first.height());
  glDeleteFramebuffers(1, &framebuffer);
}

void Pass::DrawInto(GLuint framebuffer, int width, int height) {
  if (!program_) {
    ADD_FAILURE() << name_ << " did not link: " << log_;
    // The pending textures are dropped here too, so they cannot carry over to the next draw.
    textures_.clear();
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glUseProgram(program_);
  for (const auto& [unit, texture] : textures_) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
  // Units are unbound and GL_TEXTURE0 restored, so Upload's binding on the active unit is
  // unaffected.
  for (const auto& binding : textures_) {
    glActiveTexture(GL_TEXTURE0 + binding.first);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  textures_.clear();
}

float StabiliserAmin(double edgeSmooth, double frameStep) {
  // The per-frame factor compounds per sixtieth of a second: edgeSmooth 1 gives 1 − 0.9 = 0.1 at
  // 1/60 s and 1 − 0.81 = 0.19 at 1/30 s.
  return static_cast<float>(1.0 - std::pow(0.9 * edgeSmooth, 60.0 * frameStep));
}

float MotionDecay(double motionDecay, double frameStep) {
  // Clamping to 0.999 keeps history fading. 0.92 at 1/30 s gives 0.92² ≈ 0.846, the same
  // per-second fade as two 60 Hz frames; 0 gives pow(0, 1) = 0.
  return static_cast<float>(std::pow(std::clamp(motionDecay, 0.0, 0.999), 60.0 * frameStep));
}

}  // namespace fieldtest
