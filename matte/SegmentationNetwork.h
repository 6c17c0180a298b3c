// The segmentation network on the GPU: one program per pass, or per group of
// four output slices where the weights are written into the program (equal
// programs are linked once per context), the weights buffer and texture of
// the others, and one RGBA32F target
// per tensor. Run() reads the input tensor, which the caller has drawn, and
// leaves the person probability in the output tensor.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "ffgl/GlApi.h"

#include "core/FrameContext.h"
#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "matte/NetworkPlan.h"
#include "matte/TensorTarget.h"

namespace kyx {

class SegmentationNetwork {
 public:
  explicit SegmentationNetwork(const net::NetworkPlan& plan) : plan_(plan) {}

  // Compiles every pass's program and uploads the weights. On failure
  // `error` says what failed and nothing is left behind.
  bool Init(std::string& error);
  void Release();

  // Makes the tensors' targets on first use; false (and `error`) when the
  // driver refuses a float target.
  bool EnsureTensors(std::string& error);
  bool TensorsExist() const { return !tensors_.empty(); }

  // Runs every pass, each into its tensor's target; the caller has drawn the
  // input tensor.
  void Run(const FrameContext& frame);

  // The input tensor, an array texture of one layer.
  TensorTarget& InputTarget() { return tensors_[static_cast<std::size_t>(plan_.input)]; }
  // The person probability: a plain 256 × 256 texture, linear filtering,
  // row 0 at the top, the probability in every channel.
  GLuint OutputTexture() const { return output_.GetTextureId(); }
  // Any other tensor's array texture.
  GLuint TensorTexture(int tensor) const { return tensors_[static_cast<std::size_t>(tensor)].GetTextureId(); }
  const net::NetworkPlan& Plan() const { return plan_; }
  std::size_t ProgramCount() const { return programs_.size(); }

 private:
  // Uniform locations of one pass's program, found once at Init.
  struct PassProgram {
    ffglex::FFGLShader shader;
    GLint weights = -1, inA = -1, aWidth = -1, inGate = -1, inUp = -1, upSize = -1, inResidual = -1;
    GLint outWidth = -1, inSlices = -1, outSlices = -1, weightBase = -1, inSize = -1, padding = -1;
    GLint inputWidth = -1, rows = -1, poolScale = -1, hiddenSlices = -1;
    GLint weightBase2 = -1, group = -1, aOrigin = -1, upOrigin = -1, outOrigin = -1;
    GLintptr firstBlock = 0;  // byte offset of group 0's block in the weights buffer
  };

  bool MakeGroupWeights(std::string& error);

  static void FindUniforms(PassProgram& program);
  // Sets the bound program's uniforms for `pass`: passes of equal text share
  // one program, so this is done at every draw of a pass.
  void SetPassUniforms(const net::PassPlan& pass, PassProgram& program);
  void RunPass(std::size_t index, const FrameContext& frame);

  const net::NetworkPlan& plan_;
  std::vector<PassProgram> programs_;       // a pass's programs in a row: one per group, or one
  std::vector<std::size_t> firstProgram_;  // per pass, its first program
  std::vector<TensorTarget> tensors_;  // every tensor but the output
  ffglex::FFGLFBO output_;
  GLuint weights_ = 0;       // the Gate passes' weights, a texture
  GLuint groupWeights_ = 0;  // the other passes' that are not in their programs' text: a uniform
                             // buffer of one block per group of output slices
  GLsizeiptr blockStride_ = 0;
};

// Texels of one output slice's weights (its bias first) of a pass that draws
// group by group; 0 for a pass that draws at once.
int SliceWeightTexels(const net::NetworkPlan& plan, const net::PassPlan& pass);
inline constexpr int kMostGroupWeightTexels = 4 * 129;  // matches kMostGroupTexels in matte_tensor.glsl
// A pass that draws group by group carries its weights in its programs' text
// (one program per group) when its output has at least this many pixels:
// there a weight folded into the arithmetic saves a load for each of many
// fragments, while the smaller passes, which hold most of the weights, would
// mostly add compile time.
inline constexpr int kWeightsInTextPixels = 32 * 32;
bool WeightsInText(const net::NetworkPlan& plan, const net::PassPlan& pass);
// How many programs a pass has: one per group of four output slices for a
// pass whose weights are in the text, else one.
int NetworkPassPrograms(const net::NetworkPlan& plan, const net::PassPlan& pass);

// The fragment file and defines of a pass's program for group `group`.
const char* NetworkPassFile(net::PassKind kind);
std::string NetworkPassDefines(const net::NetworkPlan& plan, const net::PassPlan& pass, int group);

}  // namespace kyx
