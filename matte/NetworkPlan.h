// The segmentation network as the passes our GLSL runs: every tensor a pass
// writes, each pass with its inputs and the place of its weights in the
// weights texture. Generated at build time from the network file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kyx::net {

// A tensor of width × height × channels, stored in an RGBA32F array texture
// of up to four layers: slice s (channels 4s … 4s+3) of pixel (x, y) at texel
// (Origin() + (s / 4) · width + x, y) of layer s % 4. Row 0 is the top of the
// picture.
//
// The groups' columns are centred on a boundary of 64-pixel blocks, so a small
// tensor is never drawn inside a single block: renderers that share a draw
// out among threads by screen blocks then give every thread a part of it.
struct TensorShape {
  int width;
  int height;
  int channels;
  int Slices() const { return (channels + 3) / 4; }
  int Groups() const { return (Slices() + 3) / 4; }
  int Layers() const { return Slices() < 4 ? Slices() : 4; }
  int Origin() const {
    constexpr int kBlock = 64;
    if (width < 2) return 0;  // row sums and gates: a few texels
    const int columns = width * Groups();
    const int centre = kBlock * ((columns + 2 * kBlock - 1) / (2 * kBlock));
    return centre - columns / 2;
  }
  int TextureWidth() const { return Origin() + width * Groups(); }
};

enum class PassKind : std::uint8_t {
  ConvInput,         // k×k convolution of `a` (the network's input) with a stride
  Pointwise,         // 1×1 convolution of a · gate + up2(up), then the activation, then + residual
  Depthwise,         // k×k depthwise convolution of `a`, the activation, + residual
  RowSum,            // per row, the sum over x of a · gate + up2(up): width 1
  Gate,              // squeeze-excite: the mean of the row sums `a`, [fc, relu,] fc, sigmoid
  TransposeSigmoid,  // 2×2 stride-2 transposed convolution of `a` to one channel, sigmoid
};

enum class Activation : std::uint8_t { None, Relu, HardSwish };

// Inputs are tensor indices, -1 when absent. up2 is a 2× bilinear upsample
// with half-pixel centres.
struct PassPlan {
  PassKind kind;
  int output;
  int a;
  int gate;
  int up;
  int residual;
  Activation activation;
  int kernel;
  int stride;
  int padTop;
  int padLeft;
  int weights;     // first texel; Gate: the bias texels, then the matrix; every other
                   // kind: one block per output slice, its bias texel first
  int weights2;    // Gate: the second layer's first texel
  int hidden;      // Gate: channels of the hidden layer, 0 for a single layer
  float poolScale; // Gate: 1 / (width · height) of the pooled picture
};

struct NetworkPlan {
  const TensorShape* tensors;
  std::size_t tensorCount;
  const PassPlan* passes;
  std::size_t passCount;
  const std::uint32_t* weightBits;  // float bits, four per texel
  std::size_t weightWords;
  int input;   // the 256 × 256 × 3 picture, RGB in 0..1
  int output;  // the 256 × 256 × 1 person probability
};

const NetworkPlan& SegmentationNetwork();

}  // namespace kyx::net
