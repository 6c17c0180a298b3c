/*
 * Builds small GL programs from the effect's shader library plus a line of test text, draws them
 * over a full-screen quad into a float target and reads the pixels back. EnsureGl creates one
 * headless context per process and makes it current, and it must come before any other call here.
 * A test then builds a program with BuildProbe, binds GlTextures and sets uniforms on it, and
 * calls Draw. EvaluateVec4 gives each expression its own pixel, so one draw returns many values,
 * and ExpectRows compares those values against expected rows.
 */
#include <gtest/gtest.h>

#include "tests/shaders/GlProbe.h"

#include "core/ShaderAssembly.h"
#include "core/SourceHardening.h"
#include "shaders/ShaderResources.h"
#include "tools/kyxhost/lib/GlContext.h"

#include <memory>

namespace kyxtest {
namespace {

// Every probe declares these as float uniforms, so library code that reads the effect's parameters
// compiles. Tests set the ones they need by name, and the rest read as zero.
constexpr const char* kParameterNames[] = {
    "Orb_X",        "Orb_Y",       "Radius",      "Refraction", "Liquid",   "Speed",       "Rim",
    "Hue",          "Outside",     "Volume_3D",   "Mix",        "Motion_Mode", "Motion",   "Motion_Sens",
    "Motion_Decay", "Debris",      "Collide",     "Ground",     "Material", "Edge_Smooth", "Inertia",
    "Scope",        "Mask_Source", "Luma_Key",    "Render_Scale", "Matte"};

// Returns the shader name, or 0 after appending the driver's log prefixed by stage. The explicit
// length means the text need not end in a null.
GLuint CompileStage(GLenum type, std::string_view text, std::string* log) {
  GLuint shader = glCreateShader(type);
  const char* source = text.data();
  const GLint length = static_cast<GLint>(text.size());
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (!status) {
    GLint size = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &size);
    // At least one character, so the buffer exists even when the driver reports no log length.
    std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    glGetShaderInfoLog(shader, size, nullptr, text.data());
    *log += (type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + text;
    // A failed shader is deleted here, so no name is left behind.
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Textures are made and bound for set-up on a unit no program here samples,
// so making one never disturbs the units a test has bound.
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 31;

// Position (x, y, 0, 1) and texture coordinate per corner, as a strip.
constexpr float kQuad[] = {-1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0,
                           -1, 1,  0, 1, 0, 1, 1, 1,  0, 1, 1, 1};

}  // namespace

// The statics make creation happen once per process. A failure is remembered and reported to every
// later caller that passes an error string. A success is made current again on each call.
bool EnsureGl(std::string* error) {
  static std::unique_ptr<kyxhost::GlContext> context;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    context = kyxhost::GlContext::Create(&failure);
  }
  if (!context && error) *error = failure;
  if (context) context->MakeCurrent();
  return context != nullptr;
}

// The fixed names come first and the extra names after them. A name in both lists would be
// declared twice, which fails to compile.
std::string ParameterDeclarations(const std::vector<std::string>& extra) {
  std::string text;
  for (const char* name : kParameterNames) text += std::string("uniform float ") + name + ";\n";
  for (const std::string& name : extra) text += "uniform float " + name + ";\n";
  return text;
}

// Both stages are compiled even when the first fails, so the log holds every stage's errors.
// Linking happens only when both compiled. The shaders are deleted afterwards either way, and the
// program keeps what it linked.
GlProgram::GlProgram(std::string_view vertexText, std::string_view fragmentText) {
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexText, &log_);
  GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentText, &log_);
  if (vertex && fragment) {
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    GLint status = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    ok_ = status != 0;
    if (!ok_) {
      GLint size = 0;
      glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &size);
      std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
      glGetProgramInfoLog(program_, size, nullptr, text.data());
      log_ += "link: " + text;
    }
  }
  if (vertex) glDeleteShader(vertex);
  if (fragment) glDeleteShader(fragment);
}

GlProgram::~GlProgram() {
  if (program_) glDeleteProgram(program_);
}

// glUniform acts on the current program, hence the glUseProgram first, which leaves this program
// bound. A name not found gives location −1, which GL ignores without an error.
void GlProgram::SetFloat(const char* name, float v) {
  glUseProgram(program_);
  glUniform1f(glGetUniformLocation(program_, name), v);
}

void GlProgram::SetVec2(const char* name, float x, float y) {
  glUseProgram(program_);
  glUniform2f(glGetUniformLocation(program_, name), x, y);
}

void GlProgram::SetVec4(const char* name, float x, float y, float z, float w) {
  glUseProgram(program_);
  glUniform4f(glGetUniformLocation(program_, name), x, y, z, w);
}

void GlProgram::SetInt(const char* name, int v) {
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, name), v);
}

// These unit numbers are the ones the tests bind to (for example echo textures on 9 to 12,
// stateTex on 8). None uses 31, the scratch unit.
void AssignMainSamplerUnits(GlProgram& program) {
  const std::pair<const char*, int> units[] = {
      {"inputTexture", 0}, {"maskField", 1},  {"motionField", 3}, {"preTex", 4},
      {"physField", 5},    {"revealField", 6}, {"stateTex", 8},    {"echoTex0", 9},
      {"echoTex1", 10},    {"echoTex2", 11},  {"echoTex3", 12},   {"inertiaField", 15},
      {"brandTex", 13},    {"brandLogo", 14}};
  for (const auto& [name, unit] : units) program.SetInt(name, unit);
}

// `rgba` must hold width × height × 4 floats. The texture is stored as RGBA32F so values outside
// 0..1 survive. It is set up on the scratch unit, and unit 0 is made active again before
// returning.
GlTexture::GlTexture(int width, int height, const std::vector<float>& rgba, bool linear) {
  glActiveTexture(kScratchUnit);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, rgba.data());
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

GlTexture::~GlTexture() {
  if (texture_) glDeleteTextures(1, &texture_);
}

// Binds the texture to `unit` and points the sampler uniform at it, then leaves unit 0 active so
// later uploads on other units are unaffected.
void GlTexture::Bind(GlProgram& program, const char* sampler, int unit) const {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, texture_);
  glActiveTexture(GL_TEXTURE0);
  program.SetInt(sampler, unit);
}

std::array<float, 4> FloatImage::At(int x, int y) const {
  // Pixels are row after row, four floats each, in glReadPixels order; for example (1, 0) in a
  // 3-wide image starts at float 4.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Every call makes its own float target, framebuffer, vertex array and buffer, draws one
// four-vertex strip over the whole viewport, reads the floats back and deletes all four objects.
// Uniforms and textures must be set before the call. The float target keeps negative values and
// values above 1 unclamped.
FloatImage Draw(GlProgram& program, int width, int height) {
  GLuint target = 0, framebuffer = 0, buffer = 0, vertexArray = 0;
  glActiveTexture(kScratchUnit);
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Attribute 0 is the four-float position and attribute 1 the two-float texture coordinate, six
  // floats per corner.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(4 * sizeof(float)));

  glViewport(0, 0, width, height);
  // With blending off, each pixel is exactly the shader's output.
  glDisable(GL_BLEND);
  glUseProgram(program.id());
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  FloatImage image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, image.rgba.data());

  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &target);
  return image;
}

// Order matters: header, parameter uniforms, default defines and safe_maths come before the
// library that uses them. Only the library and the probe text pass through HardenSource, as one
// body.
std::string ProbeFragment(std::string_view probeText) {
  std::string text(kyx::ShaderSource("sdk_fragment_header.glsl"));
  text += ParameterDeclarations();
  text += kyx::MainDefineBlock(kyx::AssemblyFlags{});
  text += kyx::ShaderSource("safe_maths.glsl");
  std::string body(kyx::ShaderSource("common_library.glsl"));
  body += probeText;
  text += kyx::HardenSource(std::move(body));
  return text;
}

std::unique_ptr<GlProgram> BuildProbe(std::string_view probeText) {
  auto program = std::make_unique<GlProgram>(kyx::ShaderSource("sdk_effect_vertex.glsl"),
                                             ProbeFragment(probeText));
  // Set only on a linked program.
  if (program->ok()) program->SetVec2("maxUV", 1.0f, 1.0f);
  return program;
}

std::vector<std::array<float, 4>> EvaluateVec4(const std::vector<std::string>& expressions,
                                               std::string* error, const std::string& declarations,
                                               const std::function<void(GlProgram&)>& prepare) {
  // Pixel i's centre has x = i + 0.5, which int() truncates to i, so column i receives expression
  // i. Every expression must be a vec4.
  std::string probe = "\n" + declarations + "\nvoid main()\n{\n\tint row = int( gl_FragCoord.x );\n"
                      "\tvec4 r = vec4( 0.0 );\n";
  for (std::size_t i = 0; i < expressions.size(); ++i)
    probe += "\tif ( row == " + std::to_string(i) + " ) r = " + expressions[i] + ";\n";
  probe += "\tfragColor = r;\n}\n";

  std::unique_ptr<GlProgram> program = BuildProbe(probe);
  // A build failure returns an empty vector with the log in `error`, so callers detect it by the
  // size.
  if (!program->ok()) {
    if (error) *error = program->log();
    return {};
  }
  // `prepare` runs after the build and before the draw, which is when textures and uniforms can be
  // bound to this program.
  if (prepare) prepare(*program);
  const FloatImage image = Draw(*program, static_cast<int>(expressions.size()), 1);
  std::vector<std::array<float, 4>> values;
  for (int x = 0; x < image.width; ++x) values.push_back(image.At(x, 0));
  return values;
}

void ExpectRows(const std::vector<Row>& rows, const std::string& declarations,
                const std::function<void(GlProgram&)>& prepare) {
  std::vector<std::string> expressions;
  for (const Row& row : rows) expressions.push_back(row.expression);
  std::string error;
  const auto values = EvaluateVec4(expressions, &error, declarations, prepare);
  // Checking the size first stops on a build failure and shows its log. A tolerance of 0 below
  // demands an exact match.
  ASSERT_EQ(values.size(), rows.size()) << error;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(values[i][k], rows[i].expected[k], rows[i].tolerance) << rows[i].expression << " component " << k;
}

}  // namespace kyxtest
