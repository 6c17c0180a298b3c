/*
 * Runs the segmentation network from NetworkPlan as a chain of fragment-shader passes. Init
 * compiles one program per pass, or one per group of four output slices where the weights go into
 * the source. It uploads every weight to a float texture and the remaining per-slice weights to a
 * uniform buffer of aligned blocks. EnsureTensors then makes a float target per tensor. Run draws
 * the passes in plan order; each reads earlier tensors on fixed texture units and writes its
 * output group by group, and the uniform-buffer bindings are left as found. firstProgram_ maps
 * each pass to its first program in programs_.
 */
#include "matte/SegmentationNetwork.h"

#include <algorithm>
#include <cstdint>

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "shaders/ShaderResources.h"

namespace kyx {

namespace {

constexpr int kWeightTextureWidth = 1024;  // matches fxWeight in matte_tensor.glsl

// Texture units of a pass.
constexpr GLuint kUnitA = units::Pass(0), kUnitGate = units::Pass(1), kUnitUp = units::Pass(2),
                 kUnitResidual = units::Pass(3), kUnitWeights = units::Pass(4);
// Units Pass(0) up to Pass(4) are the ones Run clears afterwards.
constexpr GLuint kUnitsUsed = 5;
// The binding point every program's GroupWeights block is tied to; each group draw binds its own
// block here.
constexpr GLuint kSliceWeightsBinding = 0;
// One uvec4, 16 bytes, per texel of the largest group.
constexpr GLsizeiptr kBlockBytes = kMostGroupWeightTexels * 16;

// Saves and restores the uniform-buffer bindings a run changes.
class ScopedUniformBuffer {
 public:
  // Saves the generic binding and binding point 0 with its range, since Run rebinds both.
  ScopedUniformBuffer() {
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &generic_);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, kSliceWeightsBinding, &indexed_);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_START, kSliceWeightsBinding, &start_);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, kSliceWeightsBinding, &size_);
  }
  ~ScopedUniformBuffer() {
    // A saved range with a size is bound again as that range; otherwise the saved name, possibly
    // 0, is bound whole.
    if (indexed_ != 0 && size_ > 0)
      glBindBufferRange(GL_UNIFORM_BUFFER, kSliceWeightsBinding, static_cast<GLuint>(indexed_),
                        static_cast<GLintptr>(start_), static_cast<GLsizeiptr>(size_));
    else
      glBindBufferBase(GL_UNIFORM_BUFFER, kSliceWeightsBinding, static_cast<GLuint>(indexed_));
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(generic_));
  }
  ScopedUniformBuffer(const ScopedUniformBuffer&) = delete;
  ScopedUniformBuffer& operator=(const ScopedUniformBuffer&) = delete;

 private:
  GLint generic_ = 0, indexed_ = 0;
  GLint64 start_ = 0, size_ = 0;
};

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
  // Reached only for a value outside the enumeration.
  return "";
}

int SliceWeightTexels(const net::NetworkPlan& plan, const net::PassPlan& pass) {
  // Input slices come from `a`, or from `up` when `a` is absent. Example: a Pointwise pass on 16
  // channels (4 slices) gives 1 + 16 = 17 texels, and a 3×3 Depthwise gives 10. RowSum and Gate
  // give 0: RunPass draws them once with the weights texture.
  const int inSlices = Shape(plan, pass.a >= 0 ? pass.a : pass.up).Slices();
  switch (pass.kind) {
    case net::PassKind::ConvInput: return 1 + pass.kernel * pass.kernel * inSlices * 4;
    case net::PassKind::Pointwise: return 1 + inSlices * 4;
    case net::PassKind::Depthwise: return 1 + pass.kernel * pass.kernel;
    case net::PassKind::TransposeSigmoid: return 1 + 4 * inSlices;
    case net::PassKind::RowSum:
    case net::PassKind::Gate: return 0;
  }
  return 0;
}

bool WeightsInText(const net::NetworkPlan& plan, const net::PassPlan& pass) {
  const net::TensorShape& out = Shape(plan, pass.output);
  // Only passes with per-slice weights and an output of at least kWeightsInTextPixels pixels carry
  // their weights in their source. The others read them from the uniform buffer.
  return SliceWeightTexels(plan, pass) > 0 && out.width * out.height >= kWeightsInTextPixels;
}

int NetworkPassPrograms(const net::NetworkPlan& plan, const net::PassPlan& pass) {
  return WeightsInText(plan, pass) ? Shape(plan, pass.output).Groups() : 1;
}

namespace {

// The float bits of one group's weights as GLSL arrays, one for each of its
// four output slices (`texels` texels each); the slices past the last of a
// group of fewer than four are zeros.
void AppendGroupWeights(const net::NetworkPlan& plan, const net::PassPlan& pass, int group, std::string& text) {
  // Emits four arrays, kSliceWeightBits0 to kSliceWeightBits3, each of `texels` uvec4 entries.
  // Each word is written as eight lowercase hex digits with a u suffix, and every four words close
  // one uvec4 entry.
  const int texels = SliceWeightTexels(plan, pass);
  const int slices = Shape(plan, pass.output).Slices();
  const std::size_t words = static_cast<std::size_t>(texels) * 4;
  const std::string count = std::to_string(texels);
  static constexpr char kHex[] = "0123456789abcdef";
  // Each word takes about twelve characters.
  text.reserve(text.size() + 4 * words * 12);
  for (int k = 0; k < 4; ++k) {
    const int slice = 4 * group + k;
    // Example: weights 100, texels 17, slice 5 start at texel 100 + 85 = 185, which is word 740.
    const std::uint32_t* from = plan.weightBits + (static_cast<std::size_t>(pass.weights) + slice * texels) * 4;
    text += "const uvec4 kSliceWeightBits" + std::to_string(k) + "[" + count + "] = uvec4[" + count + "](\n";
    for (std::size_t w = 0; w < words; ++w) {
      text += w % 4 == 0 ? "uvec4(0x" : "0x";
      // A slice past the output's last slice writes zeros and never reads `from`.
      const std::uint32_t bits = slice < slices ? from[w] : 0u;
      for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(bits >> shift) & 0xfu];
      text += w % 4 == 3 ? (w + 1 == words ? "u));\n" : "u),\n") : "u,";
    }
  }
}

}  // namespace

// Builds the full source prefix for one program of the pass. The group's weight arrays appear only
// when the weights are in the text, and `group` matters only then. matte_tensor.glsl is appended
// last, so every define precedes the shared tensor code.
std::string NetworkPassDefines(const net::NetworkPlan& plan, const net::PassPlan& pass, int group) {
  std::string defines;
  if (SliceWeightTexels(plan, pass) > 0) {
    // The group-by-group passes compile their sizes and loop counts in, and
    // the larger ones their group and its weights.
    defines += "#define FX_GROUP_WEIGHTS\n";
    defines += "#define FX_SLICE_TEXELS " + std::to_string(SliceWeightTexels(plan, pass)) + "\n";
    const net::TensorShape& in = Shape(plan, pass.a >= 0 ? pass.a : pass.up);
    defines += "#define FX_IN_SLICES " + std::to_string(in.Slices()) + "\n";
    defines += "#define FX_IN_CHANNELS " + std::to_string(in.channels) + "\n";
    defines += "#define FX_KERNEL " + std::to_string(pass.kernel) + "\n";
    defines += "#define FX_STRIDE " + std::to_string(pass.stride) + "\n";
    if (WeightsInText(plan, pass)) {
      defines += "#define FX_WEIGHTS_IN_TEXT\n";
      defines += "#define FX_GROUP " + std::to_string(group) + "\n";
      AppendGroupWeights(plan, pass, group, defines);
    }
  }
  // One flag per input present, plus the activation and kind variants the pass programs read.
  if (pass.a >= 0) defines += "#define FX_A\n";
  if (pass.gate >= 0) defines += "#define FX_GATE\n";
  if (pass.up >= 0) defines += "#define FX_UP\n";
  if (pass.residual >= 0) defines += "#define FX_RESIDUAL\n";
  if (pass.activation == net::Activation::Relu) defines += "#define FX_RELU\n";
  if (pass.activation == net::Activation::HardSwish) defines += "#define FX_HARD_SWISH\n";
  if (pass.kind == net::PassKind::Gate && pass.hidden > 0) defines += "#define FX_TWO_LAYERS\n";
  if (pass.kind == net::PassKind::TransposeSigmoid) defines += "#define FX_ONE_OUTPUT\n";
  defines += ShaderSource("matte_tensor.glsl");
  return defines;
}

bool SegmentationNetwork::Init(std::string& error) {
  Release();
  // Prefix counts: passes needing 1, 3 and 1 programs get first programs 0, 1 and 4, five in all.
  firstProgram_.resize(plan_.passCount);
  std::size_t programCount = 0;
  for (std::size_t i = 0; i < plan_.passCount; ++i) {
    firstProgram_[i] = programCount;
    programCount += static_cast<std::size_t>(NetworkPassPrograms(plan_, plan_.passes[i]));
  }
  programs_ = std::vector<PassProgram>(programCount);
  for (std::size_t i = 0; i < plan_.passCount; ++i) {
    const net::PassPlan& pass = plan_.passes[i];
    for (int group = 0; group < NetworkPassPrograms(plan_, pass); ++group) {
      PassProgram& p = programs_[firstProgram_[i] + static_cast<std::size_t>(group)];
      const std::string defines = NetworkPassDefines(plan_, pass, group);
      // A failed compile releases everything made so far, so no partly built network is left.
      if (!CompileFrameworkProgram(p.shader, NetworkPassFile(pass.kind), defines.c_str())) {
        error = std::string("the program of ") + NetworkPassFile(pass.kind) + " failed to compile";
        Release();
        return false;
      }
      FindUniforms(p);
      // Programs with weights in their text may lack the GroupWeights block; GL_INVALID_INDEX
      // skips them.
      const GLuint block = glGetUniformBlockIndex(p.shader.GetGLID(), "GroupWeights");
      if (block != GL_INVALID_INDEX) glUniformBlockBinding(p.shader.GetGLID(), block, kSliceWeightsBinding);
    }
  }
  // Runs after every program exists, because it records firstBlock on them.
  if (!MakeGroupWeights(error)) {
    Release();
    return false;
  }

  const std::size_t texels = plan_.weightWords / 4;
  // Rows round up, e.g. 5000 texels make 5 rows of 1024; the padded copy fills the rest with zeros
  // so whole rows can be uploaded.
  const int height = static_cast<int>((texels + kWeightTextureWidth - 1) / kWeightTextureWidth);
  std::vector<std::uint32_t> padded(static_cast<std::size_t>(kWeightTextureWidth) * height * 4, 0u);
  std::copy(plan_.weightBits, plan_.weightBits + plan_.weightWords, padded.begin());
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &weights_);
  glBindTexture(GL_TEXTURE_2D, weights_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kWeightTextureWidth, height, 0, GL_RGBA, GL_FLOAT, padded.data());
  // Nearest filtering and a single level make the texture complete without mipmaps and return
  // texels unblended.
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

bool SegmentationNetwork::MakeGroupWeights(std::string& error) {
  GLint alignment = 256, largest = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
  glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &largest);
  // Each group draw binds kBlockBytes, so a driver whose largest block is smaller cannot run the
  // network.
  if (largest < kBlockBytes) {
    error = "uniform blocks of this driver are too small";
    return false;
  }
  alignment = std::max(alignment, 16);
  // Example: 3000 bytes with an alignment of 256 give a stride of 3072. Every block takes exactly
  // one stride from offset 0, so each binding offset below is a multiple of the alignment.
  blockStride_ = (kBlockBytes + alignment - 1) / alignment * alignment;
  // Holds 32-bit words; byte offsets are its sizes times 4.
  std::vector<std::uint32_t> bytes;
  for (std::size_t i = 0; i < plan_.passCount; ++i) {
    const net::PassPlan& pass = plan_.passes[i];
    const int texels = SliceWeightTexels(plan_, pass);
    if (texels == 0 || WeightsInText(plan_, pass)) continue;
    // Recorded on the pass's only program, since these passes have one each.
    programs_[firstProgram_[i]].firstBlock = static_cast<GLintptr>(bytes.size() * 4);
    const int slices = Shape(plan_, pass.output).Slices();
    for (int group = 0; group < Shape(plan_, pass.output).Groups(); ++group) {
      const std::size_t at = bytes.size();
      bytes.resize(at + static_cast<std::size_t>(blockStride_) / 4, 0u);
      // A last group of fewer than four slices is padded with zero weights.
      const int count = std::min(4, slices - 4 * group) * texels * 4;
      const std::uint32_t* from = plan_.weightBits + (static_cast<std::size_t>(pass.weights) + 4 * group * texels) * 4;
      std::copy(from, from + count, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  // A buffer must have storage, so one zero block stands in when no pass uses the buffer.
  if (bytes.empty()) bytes.resize(static_cast<std::size_t>(blockStride_) / 4, 0u);  // every pass's weights are in its text
  GLint previous = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previous);
  glGenBuffers(1, &groupWeights_);
  glBindBuffer(GL_UNIFORM_BUFFER, groupWeights_);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes.size() * 4), bytes.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
  if (groupWeights_ == 0) {
    error = "the weights buffer could not be made";
    return false;
  }
  return true;
}

void SegmentationNetwork::FindUniforms(PassProgram& p) {
  ffglex::FFGLShader& s = p.shader;
  // A uniform that a program does not use comes back as -1, and GL ignores glUniform calls at -1.
  // That is why SetPassUniforms sets all of them unchecked.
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
  p.padding = s.FindUniform("padding");
  p.inputWidth = s.FindUniform("inputWidth");
  p.rows = s.FindUniform("rows");
  p.poolScale = s.FindUniform("poolScale");
  p.hiddenSlices = s.FindUniform("hiddenSlices");
  p.weightBase2 = s.FindUniform("weightBase2");
  p.aOrigin = s.FindUniform("aOrigin");
  p.upOrigin = s.FindUniform("upOrigin");
  p.outOrigin = s.FindUniform("outOrigin");
  p.group = s.FindUniform("group");
}

void SegmentationNetwork::Release() {
  // Leaves the object as before Init, so Init or EnsureTensors can run again.
  for (PassProgram& p : programs_) p.shader.FreeGLResources();
  programs_.clear();
  firstProgram_.clear();
  for (TensorTarget& t : tensors_) t.Release();
  tensors_.clear();
  output_.Release();
  if (weights_ != 0) glDeleteTextures(1, &weights_);
  weights_ = 0;
  if (groupWeights_ != 0) glDeleteBuffers(1, &groupWeights_);
  groupWeights_ = 0;
}

bool SegmentationNetwork::EnsureTensors(std::string& error) {
  // Tensors are made once and kept; the empty vector marks them as not yet made.
  if (!tensors_.empty()) return true;
  tensors_ = std::vector<TensorTarget>(plan_.tensorCount);
  bool made = true;
  for (std::size_t i = 0; i < plan_.tensorCount && made; ++i) {
    const net::TensorShape& shape = plan_.tensors[i];
    // The output tensor gets its own 2D RGBA32F target of width × height. Every other tensor gets
    // an array target of TextureWidth × height × Layers. The output's slot in tensors_ stays
    // unmade.
    made = static_cast<int>(i) == plan_.output
               ? output_.Initialise(shape.width, shape.height, GL_RGBA32F)
               : tensors_[i].Initialise(shape.TextureWidth(), shape.height, shape.Layers());
  }
  // A single refusal releases every target made so far, so either all exist or none.
  if (!made) {
    for (TensorTarget& t : tensors_) t.Release();
    tensors_.clear();
    output_.Release();
    error = "the driver refused a 32-bit float target";
    return false;
  }
  return true;
}

void SegmentationNetwork::Run(const FrameContext& f) {
  ScopedUniformBuffer uniformBuffer;
  for (std::size_t i = 0; i < plan_.passCount; ++i) RunPass(i, f);
  // Counts 4 down to 0, so unit Pass(0)'s unit is active at the end, with both texture kinds
  // unbound on each unit.
  for (GLuint unit = kUnitsUsed; unit-- > 0;) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

void SegmentationNetwork::SetPassUniforms(const net::PassPlan& pass, PassProgram& p) {
  glUniform1i(p.weights, static_cast<GLint>(kUnitWeights));
  glUniform1i(p.inA, static_cast<GLint>(kUnitA));
  glUniform1i(p.inGate, static_cast<GLint>(kUnitGate));
  glUniform1i(p.inUp, static_cast<GLint>(kUnitUp));
  glUniform1i(p.inResidual, static_cast<GLint>(kUnitResidual));
  // Every sampler points at its fixed unit, even when the pass leaves that unit unbound.
  if (pass.a >= 0) {
    const net::TensorShape& a = Shape(plan_, pass.a);
    glUniform1i(p.aWidth, a.width);
    glUniform1i(p.aOrigin, a.Origin());
    glUniform2i(p.inSize, a.width, a.height);
    glUniform1i(p.inSlices, a.Slices());
    glUniform1i(p.inputWidth, a.width);
    glUniform1i(p.rows, a.height);
  }
  if (pass.up >= 0) {
    const net::TensorShape& up = Shape(plan_, pass.up);
    glUniform2i(p.upSize, up.width, up.height);
    glUniform1i(p.upOrigin, up.Origin());
    // With no `a`, the input is the upsampled `up`, e.g. up width 16 gives inputWidth 32.
    if (pass.a < 0) {
      glUniform1i(p.inSlices, up.Slices());
      glUniform1i(p.inputWidth, up.width * 2);
    }
  }
  const net::TensorShape& out = Shape(plan_, pass.output);
  glUniform1i(p.outWidth, out.width);
  glUniform1i(p.outOrigin, out.Origin());
  glUniform1i(p.outSlices, out.Slices());
  glUniform1i(p.weightBase, pass.weights);
  glUniform2i(p.padding, pass.padLeft, pass.padTop);
  glUniform1f(p.poolScale, pass.poolScale);
  // Rounds hidden channels up to slices: 10 gives 3, and 0 gives 0.
  glUniform1i(p.hiddenSlices, (pass.hidden + 3) / 4);
  glUniform1i(p.weightBase2, pass.weights2);
}

void SegmentationNetwork::RunPass(std::size_t index, const FrameContext& f) {
  const net::PassPlan& pass = plan_.passes[index];
  const net::TensorShape& out = Shape(plan_, pass.output);
  const bool toOutput = pass.output == plan_.output;
  // The network output draws into output_; every other tensor into its own array target.
  const GLuint fbo = toOutput ? output_.GetGLID() : tensors_[static_cast<std::size_t>(pass.output)].GetGLID();
  ScopedPassTarget target(f, fbo, out.TextureWidth(), out.height);

  // Tensor inputs are always array textures from tensors_.
  auto bind = [this](GLuint unit, int tensor) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D_ARRAY, tensors_[static_cast<std::size_t>(tensor)].GetTextureId());
  };
  if (pass.a >= 0) bind(kUnitA, pass.a);
  if (pass.gate >= 0) bind(kUnitGate, pass.gate);
  if (pass.up >= 0) bind(kUnitUp, pass.up);
  if (pass.residual >= 0) bind(kUnitResidual, pass.residual);
  // RowSum and Gate passes draw once over the whole target with the weights texture on its unit.
  if (SliceWeightTexels(plan_, pass) == 0) {
    glActiveTexture(GL_TEXTURE0 + kUnitWeights);
    glBindTexture(GL_TEXTURE_2D, weights_);
    PassProgram& p = programs_[firstProgram_[index]];
    ffglex::ScopedShaderBinding program(p.shader.GetGLID());
    SetPassUniforms(pass, p);
    f.quad->Draw();
    return;
  }
  // One draw per group of four output slices over its columns, with the
  // group's own program where the weights are in the text, else with its
  // block of the weights buffer.
  const bool inText = WeightsInText(plan_, pass);
  for (int group = 0; group < out.Groups(); ++group) {
    PassProgram& p = programs_[firstProgram_[index] + static_cast<std::size_t>(inText ? group : 0)];
    ffglex::ScopedShaderBinding program(p.shader.GetGLID());
    // Uniform values stay with the program, so the shared program needs them only once. Each
    // in-text program needs them on its first use.
    if (group == 0 || inText) SetPassUniforms(pass, p);
    // Group g writes the columns from Origin + g · width. Example: width 32, origin 64 puts group
    // 2 at column 128. For the output the viewport stays as the pass target set it.
    if (!toOutput) glViewport(out.Origin() + group * out.width, 0, out.width, out.height);
    if (!inText) {
      // Each group gets its own block of the uniform buffer at firstBlock + group · blockStride_,
      // and the group index is passed as a uniform.
      glBindBufferRange(GL_UNIFORM_BUFFER, kSliceWeightsBinding, groupWeights_, p.firstBlock + group * blockStride_,
                        kBlockBytes);
      glUniform1i(p.group, group);
    }
    f.quad->Draw();
  }
}

}  // namespace kyx
