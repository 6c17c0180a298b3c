// Small GL harness for the shader tests: compiles fragment programs the way the
// host layer does (header + parameter declarations + text, with the effect
// vertex program), draws one quad into a float target and reads it back.
#pragma once

#include <GL/glew.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kyxtest {

// Makes a headless GL context current (one per test process). False, with the
// reason, when none can be made.
bool EnsureGl(std::string* error);

// "uniform float <Name>;" per parameter of the plugin, in host order, then one
// per name in `extra`.
std::string ParameterDeclarations(const std::vector<std::string>& extra = {});

class GlProgram {
 public:
  // Compiles and links; ok() tells whether it worked, log() the driver's words.
  GlProgram(std::string_view vertexText, std::string_view fragmentText);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  bool ok() const { return ok_; }
  const std::string& log() const { return log_; }
  GLuint id() const { return program_; }

  // Setters leave this program bound; unknown names are ignored like in GL.
  void SetFloat(const char* name, float v);
  void SetVec2(const char* name, float x, float y);
  void SetVec4(const char* name, float x, float y, float z, float w);
  void SetInt(const char* name, int v);

 private:
  GLuint program_ = 0;
  bool ok_ = false;
  std::string log_;
};

// Points every sampler of an assembled main program at the texture unit the
// frame pipeline binds it to.
void AssignMainSamplerUnits(GlProgram& program);

// An RGBA32F texture filled from w*h*4 floats, clamp-to-edge.
class GlTexture {
 public:
  GlTexture(int width, int height, const std::vector<float>& rgba, bool linear);
  ~GlTexture();
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;

  // Binds to `unit` and points the program's sampler `sampler` at it.
  void Bind(GlProgram& program, const char* sampler, int unit) const;

 private:
  GLuint texture_ = 0;
};

// One RGBA32F picture read back from a draw, bottom row first.
struct FloatImage {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;
  std::array<float, 4> At(int x, int y) const;
};

// Draws a full-target quad with `program` into a fresh width x height RGBA32F
// target. Set uniforms and textures before.
FloatImage Draw(GlProgram& program, int width, int height);

// Fragment text of a library probe: what the driver would compile for an
// effect whose whole text is `probeText` and that needs no template, i.e.
// header + parameter declarations + define block (all off) + safe maths +
// hardened (common library + probe).
std::string ProbeFragment(std::string_view probeText);

// The probe compiled with the effect vertex program, maxUV set to (1, 1).
std::unique_ptr<GlProgram> BuildProbe(std::string_view probeText);

// Evaluates each GLSL vec4 expression in its own texel of one program (texel
// x = row index). `declarations` go before the probe main (extra uniforms,
// helpers); `prepare` sets uniforms and textures before the draw.
std::vector<std::array<float, 4>> EvaluateVec4(
    const std::vector<std::string>& expressions, std::string* error,
    const std::string& declarations = "",
    const std::function<void(GlProgram&)>& prepare = {});

// One expression of a table and the vec4 it must give.
struct Row {
  const char* expression;  // a vec4 GLSL expression
  float expected[4];
  float tolerance;
};

// Evaluates every row in one probe program and checks each component.
void ExpectRows(const std::vector<Row>& rows, const std::string& declarations = "",
                const std::function<void(GlProgram&)>& prepare = {});

}  // namespace kyxtest
