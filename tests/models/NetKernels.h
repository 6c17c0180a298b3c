// Float kernels of the network operators, written from their definitions, on
// single images stored NHWC (batch 1). Each kernel checks the shapes it is
// given and answers false with a message rather than reading out of bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kyxmodel {

// One image's activations: values[(y * width + x) * channels + c].
struct FeatureMap {
  int height = 0;
  int width = 0;
  int channels = 0;
  std::vector<float> values;

  FeatureMap() = default;
  FeatureMap(int h, int w, int c) : height(h), width(w), channels(c), values(std::size_t(h) * w * c, 0.0f) {}
  float& at(int y, int x, int c) { return values[(std::size_t(y) * width + x) * channels + c]; }
  float at(int y, int x, int c) const { return values[(std::size_t(y) * width + x) * channels + c]; }
};

// Weights laid out [outer, kernelHeight, kernelWidth, inner]: a convolution's
// filter is [O, KH, KW, I], a depthwise one's [1, KH, KW, C * multiplier].
struct Filter {
  int outer = 0;
  int height = 0;
  int width = 0;
  int inner = 0;
  std::vector<float> values;

  float at(int o, int ky, int kx, int i) const {
    return values[((std::size_t(o) * height + ky) * width + kx) * inner + i];
  }
};

enum class Activation { kNone, kRelu, kRelu6 };
enum class Padding { kSame, kValid };

struct Window {
  int strideH = 1;
  int strideW = 1;
  int dilationH = 1;
  int dilationW = 1;
  Padding padding = Padding::kSame;
};

// IEEE binary16 bits to float, subnormals and infinities included.
float HalfToFloat(uint16_t bits);

float Activate(float value, Activation activation);
float HardSwish(float value);  // x * relu6(x + 3) / 6
float Logistic(float value);

// Output size along one axis and the padding placed before the first input:
// SAME keeps ceil(in / stride) outputs and puts the smaller half of the total
// padding before; VALID keeps only windows that fit and pads nothing.
int WindowOutputSize(int input, int filter, int stride, int dilation, Padding padding);
int WindowPadBefore(int input, int filter, int stride, int dilation, Padding padding);

bool Conv2D(const FeatureMap& in, const Filter& filter, const std::vector<float>& bias, const Window& window,
            Activation activation, FeatureMap& out, std::string& error);
bool DepthwiseConv2D(const FeatureMap& in, const Filter& filter, int depthMultiplier, const std::vector<float>& bias,
                     const Window& window, Activation activation, FeatureMap& out, std::string& error);
// The average of the window's taps that fall inside the image.
bool AveragePool2D(const FeatureMap& in, int filterH, int filterW, const Window& window, Activation activation,
                   FeatureMap& out, std::string& error);
bool ResizeBilinear(const FeatureMap& in, int outHeight, int outWidth, bool alignCorners, bool halfPixelCenters,
                    FeatureMap& out, std::string& error);
// Transpose convolution with weights [O, KH, KW, I] and a bias per output
// channel: every input pixel scatters its weighted kernel into the output.
bool TransposeConv2DBias(const FeatureMap& in, const Filter& filter, const std::vector<float>& bias, int strideH,
                         int strideW, Padding padding, FeatureMap& out, std::string& error);

enum class Elementwise { kAdd, kMul };
// Each axis of the two operands matches or one of them is 1.
bool Broadcast(const FeatureMap& a, const FeatureMap& b, Elementwise op, Activation activation, FeatureMap& out,
               std::string& error);

}  // namespace kyxmodel
