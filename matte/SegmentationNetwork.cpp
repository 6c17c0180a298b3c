#include "matte/SegmentationNetwork.h"

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "shaders/ShaderResources.h"

namespace kyx {

namespace {

constexpr int kWeightTextureWidth = 1024;  // matches fxWeight in matte_tensor.glsl

// Texture units of a pass.
constexpr GLuint kUnitA = 0, kUnitGate = 1, kUnitUp = 2, kUnitResidual = 3, kUnitWeights = 4;
constexpr GLuint kUnitsUsed = 5;

const net::TensorShape& Shape(const net::NetworkPlan& plan, int tensor) {
  return plan.tensors[static_cast<std::size_t>(tensor)];
}

}  // namespace

const char* NetworkPassFile(net::PassKind kind) {
  switch (kind) {
    case net::PassKind::ConvInput: return "matte_conv_input.glsl";
    case net::PassKind::Pointwise: return "matte_pointwise.glsl";
    case net::PassKind::Depthwise: return "matte_depthwise.glsl";
    case net::PassKind::RowSum: return "matte_row_sum.glsl";
    case net::PassKind::Gate: return "matte_gate.glsl";
    case net::PassKind::TransposeSigmoid: return "matte_transpose_sigmoid.glsl";
  }
  return "";
}

std::string NetworkPassDefines(const net::PassPlan& pass) {
  std::string defines;
  if (pass.a >= 0) defines += "#define FX_A\n";
  if (pass.gate >= 0) defines += "#define FX_GATE\n";
  if (pass.up >= 0) defines += "#define FX_UP\n";
  if (pass.residual >= 0) defines += "#define FX_RESIDUAL\n";
  if (pass.activation == net::Activation::Relu) defines += "#define FX_RELU\n";
  if (pass.activation == net::Activation::HardSwish) defines += "#define FX_HARD_SWISH\n";
  if (pass.kind == net::PassKind::Gate && pass.hidden > 0) defines += "#define FX_TWO_LAYERS\n";
  defines += ShaderSource("matte_tensor.glsl");
  return defines;
}

bool SegmentationNetwork::Init(std::string& error) {
  Release();
  programs_ = std::vector<PassProgram>(plan_.passCount);
  for (std::size_t i = 0; i < plan_.passCount; ++i) {
    const net::PassPlan& pass = plan_.passes[i];
    PassProgram& p = programs_[i];
    const std::string defines = NetworkPassDefines(pass);
    if (!CompileFrameworkProgram(p.shader, NetworkPassFile(pass.kind), defines.c_str())) {
      error = std::string("the program of ") + NetworkPassFile(pass.kind) + " failed to compile";
      Release();
      return false;
    }
    ffglex::FFGLShader& s = p.shader;
    p.weights = s.FindUniform("weights");
    p.inA = s.FindUniform("inA");
    p.aWidth = s.FindUniform("aWidth");
    p.inGate = s.FindUniform("inGate");
    p.inUp = s.FindUniform("inUp");
    p.upSize = s.FindUniform("upSize");
    p.inResidual = s.FindUniform("inResidual");
    p.outWidth = s.FindUniform("outWidth");
    p.inSlices = s.FindUniform("inSlices");
    p.outSlices = s.FindUniform("outSlices");
    p.weightBase = s.FindUniform("weightBase");
    p.inSize = s.FindUniform("inSize");
    p.kernel = s.FindUniform("kernel");
    p.stride = s.FindUniform("stride");
    p.padding = s.FindUniform("padding");
    p.inputWidth = s.FindUniform("inputWidth");
    p.rows = s.FindUniform("rows");
    p.poolScale = s.FindUniform("poolScale");
    p.hiddenSlices = s.FindUniform("hiddenSlices");
    p.weightBase2 = s.FindUniform("weightBase2");
  }

  const std::size_t texels = plan_.weightWords / 4;
  const int height = static_cast<int>((texels + kWeightTextureWidth - 1) / kWeightTextureWidth);
  std::vector<std::uint32_t> padded(static_cast<std::size_t>(kWeightTextureWidth) * height * 4, 0u);
  std::copy(plan_.weightBits, plan_.weightBits + plan_.weightWords, padded.begin());
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &weights_);
  glBindTexture(GL_TEXTURE_2D, weights_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kWeightTextureWidth, height, 0, GL_RGBA, GL_FLOAT, padded.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  if (weights_ == 0) {
    error = "the weights texture could not be made";
    Release();
    return false;
  }
  return true;
}

void SegmentationNetwork::Release() {
  for (PassProgram& p : programs_) p.shader.FreeGLResources();
  programs_.clear();
  for (ffglex::FFGLFBO& t : targets_) t.Release();
  targets_.clear();
  if (weights_ != 0) glDeleteTextures(1, &weights_);
  weights_ = 0;
}

bool SegmentationNetwork::EnsureTensors(std::string& error) {
  if (!targets_.empty()) return true;
  targets_ = std::vector<ffglex::FFGLFBO>(plan_.tensorCount);
  for (std::size_t i = 0; i < plan_.tensorCount; ++i) {
    const net::TensorShape& shape = plan_.tensors[i];
    if (!targets_[i].Initialise(shape.TextureWidth(), shape.height, GL_RGBA32F)) {
      for (ffglex::FFGLFBO& t : targets_) t.Release();
      targets_.clear();
      error = "the driver refused a 32-bit float target";
      return false;
    }
  }
  return true;
}

void SegmentationNetwork::Run(const ffglex::FFGLScreenQuad& quad) {
  for (std::size_t i = 0; i < plan_.passCount; ++i) RunPass(plan_.passes[i], programs_[i], quad);
  UnbindUnits(kUnitsUsed);
}

void SegmentationNetwork::RunPass(const net::PassPlan& pass, PassProgram& p, const ffglex::FFGLScreenQuad& quad) {
  const net::TensorShape& out = Shape(plan_, pass.output);
  ffglex::FFGLFBO& target = targets_[static_cast<std::size_t>(pass.output)];
  ffglex::ScopedFBOBinding binding(target.GetGLID());
  ViewportTo(target);
  ffglex::ScopedShaderBinding program(p.shader.GetGLID());

  auto bind = [this](GLuint unit, GLint location, int tensor) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, targets_[static_cast<std::size_t>(tensor)].GetTextureId());
    glUniform1i(location, static_cast<GLint>(unit));
  };
  glActiveTexture(GL_TEXTURE0 + kUnitWeights);
  glBindTexture(GL_TEXTURE_2D, weights_);
  glUniform1i(p.weights, static_cast<GLint>(kUnitWeights));
  if (pass.a >= 0) {
    const net::TensorShape& a = Shape(plan_, pass.a);
    bind(kUnitA, p.inA, pass.a);
    glUniform1i(p.aWidth, a.width);
    glUniform2i(p.inSize, a.width, a.height);
    glUniform1i(p.inSlices, a.Slices());
    glUniform1i(p.inputWidth, a.width);
    glUniform1i(p.rows, a.height);
  }
  if (pass.gate >= 0) bind(kUnitGate, p.inGate, pass.gate);
  if (pass.up >= 0) {
    const net::TensorShape& up = Shape(plan_, pass.up);
    bind(kUnitUp, p.inUp, pass.up);
    glUniform2i(p.upSize, up.width, up.height);
    if (pass.a < 0) {
      glUniform1i(p.inSlices, up.Slices());
      glUniform1i(p.inputWidth, up.width * 2);
    }
  }
  if (pass.residual >= 0) bind(kUnitResidual, p.inResidual, pass.residual);
  glUniform1i(p.outWidth, out.width);
  glUniform1i(p.outSlices, out.Slices());
  glUniform1i(p.weightBase, pass.weights);
  glUniform1i(p.kernel, pass.kernel);
  glUniform1i(p.stride, pass.stride);
  glUniform2i(p.padding, pass.padLeft, pass.padTop);
  glUniform1f(p.poolScale, pass.poolScale);
  glUniform1i(p.hiddenSlices, (pass.hidden + 3) / 4);
  glUniform1i(p.weightBase2, pass.weights2);
  quad.Draw();
}

}  // namespace kyx
