// The segmentation network on the GPU: one program per pass (equal programs
// are linked once per context), the weights texture, and one RGBA32F target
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
    bool groupWeights = false;  // one draw per group of four output slices, weights from the uniform block
    GLintptr firstBlock = 0;    // byte offset of group 0's block in the weights buffer
  };

  bool MakeGroupWeights(std::string& error);
  void RunPass(const net::PassPlan& pass, PassProgram& program, const FrameContext& frame);

  const net::NetworkPlan& plan_;
  std::vector<PassProgram> programs_;  // one per pass
  std::vector<TensorTarget> tensors_;  // every tensor but the output
  ffglex::FFGLFBO output_;
  GLuint weights_ = 0;        // the Gate passes' weights, a texture
  GLuint groupWeights_ = 0;   // every other pass's, a uniform buffer of one block per group of output slices
  GLsizeiptr blockStride_ = 0;
};

// Texels of one output slice's weights (its bias first) of a pass that draws
// group by group; 0 for a pass that draws at once.
int SliceWeightTexels(const net::NetworkPlan& plan, const net::PassPlan& pass);
inline constexpr int kMostGroupWeightTexels = 4 * 129;  // matches kMostGroupTexels in matte_tensor.glsl

// The fragment file and defines of a pass's program.
const char* NetworkPassFile(net::PassKind kind);
std::string NetworkPassDefines(const net::NetworkPlan& plan, const net::PassPlan& pass);

}  // namespace kyx
