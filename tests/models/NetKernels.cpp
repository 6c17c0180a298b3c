/*
 * Runs on the CPU the neural network layers the program uses: convolution, depthwise convolution,
 * average pooling, bilinear resize, transposed convolution and broadcast add or multiply, plus
 * half-float decoding and activations. Feature maps are height x width x channels with channels
 * innermost; filters are outer x height x width x inner. Each kernel validates its operands first;
 * on failure it returns false with a message in error and leaves out untouched, and on success it
 * replaces out with a new map. Products are summed in double and rounded to float once per output
 * value before the activation. WindowOutputSize and WindowPadBefore give the geometry shared by
 * the windowed kernels.
 */
#include "NetKernels.h"

#include <algorithm>
#include <cmath>

namespace kyxmodel {

namespace {

// Returns false so a caller can write return Fail(...).
bool Fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

bool WindowIsSane(const Window& window) {
  return window.strideH >= 1 && window.strideW >= 1 && window.dilationH >= 1 && window.dilationW >= 1;
}

bool MapIsSane(const FeatureMap& map) {
  // The expected element count is computed in size_t.
  return map.height >= 1 && map.width >= 1 && map.channels >= 1 &&
         map.values.size() == std::size_t(map.height) * map.width * map.channels;
}

bool FilterIsSane(const Filter& filter) {
  return filter.outer >= 1 && filter.height >= 1 && filter.width >= 1 && filter.inner >= 1 &&
         filter.values.size() == std::size_t(filter.outer) * filter.height * filter.width * filter.inner;
}

// Span the dilated taps cover: 3 taps at dilation 2 span 5.
int EffectiveFilter(int filter, int dilation) { return (filter - 1) * dilation + 1; }

}  // namespace

// Decodes an IEEE binary16: 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
float HalfToFloat(uint16_t bits) {
  const int sign = (bits >> 15) & 1;
  const int exponent = (bits >> 10) & 0x1f;
  const int mantissa = bits & 0x3ff;
  float magnitude;
  if (exponent == 0) {
    magnitude = std::ldexp(static_cast<float>(mantissa), -24);  // subnormal: mantissa * 2^-14 / 1024
  } else if (exponent == 31) {
    magnitude = mantissa == 0 ? INFINITY : NAN;
  } else {
    magnitude = std::ldexp(static_cast<float>(1024 + mantissa), exponent - 25);  // (1 + m/1024) * 2^(e-15)
  }
  return sign ? -magnitude : magnitude;
}

float Activate(float value, Activation activation) {
  switch (activation) {
    case Activation::kNone:
      return value;
    case Activation::kRelu:
      return std::max(value, 0.0f);
    case Activation::kRelu6:
      return std::min(std::max(value, 0.0f), 6.0f);
  }
  // Reached only for a value outside the listed enumerators, which then passes through unchanged.
  return value;
}

// x times relu6(x + 3) / 6: x = 1 gives 4/6, x = -3 or below gives 0.
float HardSwish(float value) { return value * std::min(std::max(value + 3.0f, 0.0f), 6.0f) / 6.0f; }

// Computed in double and rounded to float once.
float Logistic(float value) { return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(value)))); }

int WindowOutputSize(int input, int filter, int stride, int dilation, Padding padding) {
  // Same padding gives ceil(input / stride): 7 and 2 give 4.
  if (padding == Padding::kSame) return (input + stride - 1) / stride;
  const int span = input - EffectiveFilter(filter, dilation);
  // Valid padding counts whole windows: input 7, filter 3, stride 2 gives (7 - 3) / 2 + 1 = 3, and
  // a filter wider than the input gives 0.
  return span < 0 ? 0 : span / stride + 1;
}

int WindowPadBefore(int input, int filter, int stride, int dilation, Padding padding) {
  if (padding == Padding::kValid) return 0;
  const int output = WindowOutputSize(input, filter, stride, dilation, padding);
  const int total = std::max((output - 1) * stride + EffectiveFilter(filter, dilation) - input, 0);
  // The odd extra pixel goes after: input 8, filter 3, stride 2 gives 4 outputs, total 1, none
  // before; input 7 gives total 2, one before.
  return total / 2;
}

bool Conv2D(const FeatureMap& in, const Filter& filter, const std::vector<float>& bias, const Window& window,
            Activation activation, FeatureMap& out, std::string& error) {
  if (!MapIsSane(in) || !FilterIsSane(filter) || !WindowIsSane(window)) return Fail(error, "conv: malformed operands");
  if (filter.inner != in.channels) return Fail(error, "conv: filter depth differs from the input's channels");
  if (!bias.empty() && bias.size() != std::size_t(filter.outer)) return Fail(error, "conv: bias size differs");
  const int outH = WindowOutputSize(in.height, filter.height, window.strideH, window.dilationH, window.padding);
  const int outW = WindowOutputSize(in.width, filter.width, window.strideW, window.dilationW, window.padding);
  if (outH < 1 || outW < 1) return Fail(error, "conv: the filter is larger than the input");
  const int padTop = WindowPadBefore(in.height, filter.height, window.strideH, window.dilationH, window.padding);
  const int padLeft = WindowPadBefore(in.width, filter.width, window.strideW, window.dilationW, window.padding);

  const int depth = in.channels;
  out = FeatureMap(outH, outW, filter.outer);
  // One accumulator per output channel, reused for each output pixel.
  std::vector<double> sums(filter.outer);
  for (int oy = 0; oy < outH; ++oy) {
    for (int ox = 0; ox < outW; ++ox) {
      for (int o = 0; o < filter.outer; ++o) sums[o] = bias.empty() ? 0.0 : bias[o];
      for (int ky = 0; ky < filter.height; ++ky) {
        // Rows that fall in the padding are skipped, which counts them as zeros.
        const int iy = oy * window.strideH + ky * window.dilationH - padTop;
        if (iy < 0 || iy >= in.height) continue;
        for (int kx = 0; kx < filter.width; ++kx) {
          const int ix = ox * window.strideW + kx * window.dilationW - padLeft;
          if (ix < 0 || ix >= in.width) continue;
          const float* pixel = &in.values[(std::size_t(iy) * in.width + ix) * depth];
          for (int o = 0; o < filter.outer; ++o) {
            // Filter layout is [outer][height][width][inner], so the inner taps line up with the
            // pixel's channels.
            const float* taps = &filter.values[((std::size_t(o) * filter.height + ky) * filter.width + kx) * depth];
            double sum = 0.0;
            for (int i = 0; i < depth; ++i) sum += static_cast<double>(pixel[i]) * taps[i];
            sums[o] += sum;
          }
        }
      }
      for (int o = 0; o < filter.outer; ++o) out.at(oy, ox, o) = Activate(static_cast<float>(sums[o]), activation);
    }
  }
  return true;
}

bool DepthwiseConv2D(const FeatureMap& in, const Filter& filter, int depthMultiplier, const std::vector<float>& bias,
                     const Window& window, Activation activation, FeatureMap& out, std::string& error) {
  if (!MapIsSane(in) || !FilterIsSane(filter) || !WindowIsSane(window) || depthMultiplier < 1)
    return Fail(error, "depthwise conv: malformed operands");
  // Expects a single outer slice holding channels x multiplier taps.
  if (filter.outer != 1 || filter.inner != in.channels * depthMultiplier)
    return Fail(error, "depthwise conv: filter is not [1, KH, KW, channels * multiplier]");
  if (!bias.empty() && bias.size() != std::size_t(filter.inner))
    return Fail(error, "depthwise conv: bias size differs");
  const int outH = WindowOutputSize(in.height, filter.height, window.strideH, window.dilationH, window.padding);
  const int outW = WindowOutputSize(in.width, filter.width, window.strideW, window.dilationW, window.padding);
  if (outH < 1 || outW < 1) return Fail(error, "depthwise conv: the filter is larger than the input");
  const int padTop = WindowPadBefore(in.height, filter.height, window.strideH, window.dilationH, window.padding);
  const int padLeft = WindowPadBefore(in.width, filter.width, window.strideW, window.dilationW, window.padding);

  const int outC = filter.inner;
  out = FeatureMap(outH, outW, outC);
  for (int oy = 0; oy < outH; ++oy) {
    for (int ox = 0; ox < outW; ++ox) {
      for (int oc = 0; oc < outC; ++oc) {
        // Output channel oc reads input channel oc / multiplier: with multiplier 2, channels 0 and
        // 1 both read input 0.
        const int ic = oc / depthMultiplier;
        double sum = bias.empty() ? 0.0 : bias[oc];
        for (int ky = 0; ky < filter.height; ++ky) {
          const int iy = oy * window.strideH + ky * window.dilationH - padTop;
          if (iy < 0 || iy >= in.height) continue;
          for (int kx = 0; kx < filter.width; ++kx) {
            const int ix = ox * window.strideW + kx * window.dilationW - padLeft;
            if (ix < 0 || ix >= in.width) continue;
            sum += static_cast<double>(in.at(iy, ix, ic)) * filter.at(0, ky, kx, oc);
          }
        }
        out.at(oy, ox, oc) = Activate(static_cast<float>(sum), activation);
      }
    }
  }
  return true;
}

bool AveragePool2D(const FeatureMap& in, int filterH, int filterW, const Window& window, Activation activation,
                   FeatureMap& out, std::string& error) {
  // Pooling takes no dilation, so both dilations must be 1.
  if (!MapIsSane(in) || !WindowIsSane(window) || filterH < 1 || filterW < 1 || window.dilationH != 1 ||
      window.dilationW != 1)
    return Fail(error, "average pool: malformed operands");
  const int outH = WindowOutputSize(in.height, filterH, window.strideH, 1, window.padding);
  const int outW = WindowOutputSize(in.width, filterW, window.strideW, 1, window.padding);
  if (outH < 1 || outW < 1) return Fail(error, "average pool: the window is larger than the input");
  const int padTop = WindowPadBefore(in.height, filterH, window.strideH, 1, window.padding);
  const int padLeft = WindowPadBefore(in.width, filterW, window.strideW, 1, window.padding);

  out = FeatureMap(outH, outW, in.channels);
  std::vector<double> sums(in.channels);
  for (int oy = 0; oy < outH; ++oy) {
    for (int ox = 0; ox < outW; ++ox) {
      // The window is clipped to the input, so padding pixels are left out of both sum and count.
      const int y0 = std::max(oy * window.strideH - padTop, 0);
      const int y1 = std::min(oy * window.strideH - padTop + filterH, in.height);
      const int x0 = std::max(ox * window.strideW - padLeft, 0);
      const int x1 = std::min(ox * window.strideW - padLeft + filterW, in.width);
      std::fill(sums.begin(), sums.end(), 0.0);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          for (int c = 0; c < in.channels; ++c) sums[c] += in.at(y, x, c);
      // A 3 x 3 window in a corner with padding 1 averages its 4 real pixels.
      const double count = double(y1 - y0) * double(x1 - x0);
      for (int c = 0; c < in.channels; ++c)
        out.at(oy, ox, c) = Activate(static_cast<float>(count > 0 ? sums[c] / count : 0.0), activation);
    }
  }
  return true;
}

namespace {

// Where an output row or column samples the input, and its two neighbours.
struct Taps {
  int lower = 0;
  int upper = 0;
  double weight = 0;  // of `upper`; `lower` gets 1 - weight
};

// With half-pixel centres, input 4 to output 8 (scale 0.5) maps output 3 to 1.25: lower 1, upper
// 2, weight 0.25.
Taps SampleTaps(int outIndex, double scale, bool halfPixelCenters, int inputSize) {
  const double position = halfPixelCenters ? (outIndex + 0.5) * scale - 0.5 : outIndex * scale;
  Taps taps;
  taps.lower = std::max(static_cast<int>(std::floor(position)), 0);
  // Past either edge both taps land on the same sample, so the value is that sample whatever the
  // weight.
  taps.upper = std::min(static_cast<int>(std::ceil(position)), inputSize - 1);
  taps.weight = position - taps.lower;
  return taps;
}

}  // namespace

bool ResizeBilinear(const FeatureMap& in, int outHeight, int outWidth, bool alignCorners, bool halfPixelCenters,
                    FeatureMap& out, std::string& error) {
  if (!MapIsSane(in) || outHeight < 1 || outWidth < 1) return Fail(error, "resize: malformed operands");
  if (alignCorners && halfPixelCenters) return Fail(error, "resize: align_corners and half_pixel_centers together");
  const auto scaleOf = [&](int input, int output) {
    // Align corners maps the first and last centres onto each other: 4 to 7 gives scale 0.5; a
    // single output falls back to input / output.
    if (alignCorners && output > 1) return double(input - 1) / double(output - 1);
    return double(input) / double(output);
  };
  const double scaleY = scaleOf(in.height, outHeight);
  const double scaleX = scaleOf(in.width, outWidth);
  out = FeatureMap(outHeight, outWidth, in.channels);
  for (int oy = 0; oy < outHeight; ++oy) {
    const Taps ty = SampleTaps(oy, scaleY, halfPixelCenters, in.height);
    for (int ox = 0; ox < outWidth; ++ox) {
      const Taps tx = SampleTaps(ox, scaleX, halfPixelCenters, in.width);
      for (int c = 0; c < in.channels; ++c) {
        const double value = in.at(ty.lower, tx.lower, c) * (1 - ty.weight) * (1 - tx.weight) +
                             in.at(ty.upper, tx.lower, c) * ty.weight * (1 - tx.weight) +
                             in.at(ty.lower, tx.upper, c) * (1 - ty.weight) * tx.weight +
                             in.at(ty.upper, tx.upper, c) * ty.weight * tx.weight;
        out.at(oy, ox, c) = static_cast<float>(value);
      }
    }
  }
  return true;
}

bool TransposeConv2DBias(const FeatureMap& in, const Filter& filter, const std::vector<float>& bias, int strideH,
                         int strideW, Padding padding, FeatureMap& out, std::string& error) {
  if (!MapIsSane(in) || !FilterIsSane(filter) || strideH < 1 || strideW < 1)
    return Fail(error, "transpose conv: malformed operands");
  if (filter.inner != in.channels) return Fail(error, "transpose conv: filter depth differs from the input's channels");
  if (!bias.empty() && bias.size() != std::size_t(filter.outer))
    return Fail(error, "transpose conv: bias size differs");
  const auto outSize = [&](int input, int kernel, int stride) {
    // Same padding gives input x stride; valid gives (input - 1) x stride + kernel: 3, kernel 3,
    // stride 2 gives 6 or 7.
    return padding == Padding::kSame ? input * stride : (input - 1) * stride + kernel;
  };
  const int outH = outSize(in.height, filter.height, strideH);
  const int outW = outSize(in.width, filter.width, strideW);
  // The padding of the forward convolution that maps the output back onto the input.
  const auto padBefore = [&](int input, int output, int kernel, int stride) {
    if (padding == Padding::kValid) return 0;
    return std::max((input - 1) * stride + kernel - output, 0) / 2;
  };
  const int padTop = padBefore(in.height, outH, filter.height, strideH);
  const int padLeft = padBefore(in.width, outW, filter.width, strideW);

  std::vector<double> sums(std::size_t(outH) * outW * filter.outer, 0.0);
  // Scatters each input pixel through every filter tap into the output, the reverse of the gather
  // in Conv2D.
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const float* pixel = &in.values[(std::size_t(y) * in.width + x) * in.channels];
      for (int ky = 0; ky < filter.height; ++ky) {
        const int oy = y * strideH + ky - padTop;
        if (oy < 0 || oy >= outH) continue;
        for (int kx = 0; kx < filter.width; ++kx) {
          const int ox = x * strideW + kx - padLeft;
          if (ox < 0 || ox >= outW) continue;
          for (int o = 0; o < filter.outer; ++o) {
            double sum = 0.0;
            // The filter's inner axis matches the input's channels, while outer indexes the output
            // channels.
            for (int i = 0; i < in.channels; ++i) sum += static_cast<double>(pixel[i]) * filter.at(o, ky, kx, i);
            sums[(std::size_t(oy) * outW + ox) * filter.outer + o] += sum;
          }
        }
      }
    }
  }
  out = FeatureMap(outH, outW, filter.outer);
  for (std::size_t i = 0; i < sums.size(); ++i)
    out.values[i] = static_cast<float>(sums[i] + (bias.empty() ? 0.0 : bias[i % filter.outer]));
  return true;
}

bool Broadcast(const FeatureMap& a, const FeatureMap& b, Elementwise op, Activation activation, FeatureMap& out,
               std::string& error) {
  if (!MapIsSane(a) || !MapIsSane(b)) return Fail(error, "elementwise: malformed operands");
  const auto joined = [](int m, int n, int& size) {
    // Axes join when equal or when either is 1: a 1 x 1 x C map broadcasts across H x W x C.
    if (m != n && m != 1 && n != 1) return false;
    size = std::max(m, n);
    return true;
  };
  int h = 0, w = 0, c = 0;
  if (!joined(a.height, b.height, h) || !joined(a.width, b.width, w) || !joined(a.channels, b.channels, c))
    return Fail(error, "elementwise: the operands' shapes do not broadcast");
  out = FeatureMap(h, w, c);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < c; ++k) {
        // Size-1 axes always read index 0.
        const float p = a.at(a.height == 1 ? 0 : y, a.width == 1 ? 0 : x, a.channels == 1 ? 0 : k);
        const float q = b.at(b.height == 1 ? 0 : y, b.width == 1 ? 0 : x, b.channels == 1 ? 0 : k);
        out.at(y, x, k) = Activate(op == Elementwise::kAdd ? p + q : p * q, activation);
      }
  return true;
}

}  // namespace kyxmodel
