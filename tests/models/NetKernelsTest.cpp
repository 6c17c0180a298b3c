// The network kernels on tiny hand-made tensors whose results are worked out
// by hand from the operator definitions, aimed at what is easy to get wrong:
// which side SAME padding favours, the half-pixel sample positions at the
// borders, the weight layouts, fp16 subnormals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models/NetKernels.h"

namespace {

using namespace kyxmodel;

FeatureMap Map(int h, int w, int c, std::vector<float> values) {
  FeatureMap map(h, w, c);
  map.values = std::move(values);
  return map;
}

Filter MakeFilter(int outer, int h, int w, int inner, std::vector<float> values) {
  Filter filter;
  filter.outer = outer;
  filter.height = h;
  filter.width = w;
  filter.inner = inner;
  filter.values = std::move(values);
  return filter;
}

// values[y * w + x] = y * w + x, one channel.
FeatureMap Ramp(int h, int w) {
  FeatureMap map(h, w, 1);
  for (std::size_t i = 0; i < map.values.size(); ++i) map.values[i] = static_cast<float>(i);
  return map;
}

Window Strided(int stride, Padding padding) {
  Window window;
  window.strideH = window.strideW = stride;
  window.padding = padding;
  return window;
}

Window Dilated(int dilation) {
  Window window = Strided(1, Padding::kValid);
  window.dilationH = window.dilationW = dilation;
  return window;
}

void ExpectValues(const FeatureMap& map, int h, int w, int c, const std::vector<float>& expected,
                  const std::string& what) {
  ASSERT_EQ(map.height, h) << what;
  ASSERT_EQ(map.width, w) << what;
  ASSERT_EQ(map.channels, c) << what;
  ASSERT_EQ(map.values.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(map.values[i], expected[i], 1e-5 * std::max(1.0f, std::fabs(expected[i]))) << what << " at " << i;
}

TEST(NetKernels, DecodesHalfPrecisionBitPatterns) {
  const struct {
    uint16_t bits;
    double value;
  } cases[] = {
      {0x0000, 0.0},
      {0x3C00, 1.0},
      {0xC000, -2.0},
      {0x3555, 0.333251953125},         // 1/3 rounded to 10 bits
      {0x3BFF, 0.99951171875},          // largest below 1
      {0x7BFF, 65504.0},                // largest finite
      {0x0400, 6.103515625e-05},        // smallest normal, 2^-14
      {0x03FF, 6.097555160522461e-05},  // largest subnormal, 1023 * 2^-24
      {0x0001, 5.960464477539063e-08},  // smallest subnormal, 2^-24
      {0x8001, -5.960464477539063e-08},
      {0x0200, 3.0517578125e-05},       // subnormal half-way, 2^-15
  };
  for (const auto& c : cases) EXPECT_EQ(HalfToFloat(c.bits), static_cast<float>(c.value)) << std::hex << c.bits;
  EXPECT_TRUE(std::signbit(HalfToFloat(0x8000)));
  EXPECT_EQ(HalfToFloat(0x8000), 0.0f);
  EXPECT_EQ(HalfToFloat(0x7C00), INFINITY);
  EXPECT_EQ(HalfToFloat(0xFC00), -INFINITY);
  EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

TEST(NetKernels, WindowSizesAndTheSmallerPaddingHalfFirst) {
  const struct {
    int input, filter, stride, dilation;
    Padding padding;
    int output, padBefore;
  } cases[] = {
      {256, 3, 2, 1, Padding::kSame, 128, 0},  // total 1: all of it after
      {32, 5, 2, 1, Padding::kSame, 16, 1},    // total 3: 1 before, 2 after
      {16, 5, 1, 1, Padding::kSame, 16, 2},
      {4, 4, 1, 1, Padding::kSame, 4, 1},      // total 3
      {5, 3, 1, 2, Padding::kSame, 5, 2},      // dilated: spans 5
      {7, 3, 2, 1, Padding::kValid, 3, 0},
      {64, 64, 64, 1, Padding::kValid, 1, 0},
      {2, 3, 1, 1, Padding::kValid, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.input) + " by " + std::to_string(c.filter) + " stride " +
                             std::to_string(c.stride) + (c.padding == Padding::kSame ? " same" : " valid");
    EXPECT_EQ(WindowOutputSize(c.input, c.filter, c.stride, c.dilation, c.padding), c.output) << what;
    EXPECT_EQ(WindowPadBefore(c.input, c.filter, c.stride, c.dilation, c.padding), c.padBefore) << what;
  }
}

TEST(NetKernels, ConvolutionCases) {
  const Filter ones3x3 = MakeFilter(1, 3, 3, 1, std::vector<float>(9, 1.0f));
  const struct {
    const char* what;
    FeatureMap in;
    Filter filter;
    std::vector<float> bias;
    Window window;
    Activation activation;
    int h, w, c;
    std::vector<float> expected;
  } cases[] = {
      // Rows and columns 0..2 then 2..3 (the padding row and column come after).
      {"same stride 2 pads after", Ramp(4, 4), ones3x3, {0.5f}, Strided(2, Padding::kSame), Activation::kNone,
       2, 2, 1, {45.5f, 39.5f, 66.5f, 50.5f}},
      // out[o] = sum_i w[o][i] * in[i]: filter rows are output channels.
      {"filter is [out, kh, kw, in]", Map(1, 1, 2, {1, 10}), MakeFilter(2, 1, 1, 2, {1, 2, 3, 4}), {0.5f, -0.5f},
       Strided(1, Padding::kSame), Activation::kNone, 1, 1, 2, {21.5f, 42.5f}},
      // A 2-tall, 1-wide kernel adds each pixel to the one below it.
      {"kernel height before width", Ramp(2, 2), MakeFilter(1, 2, 1, 1, {1, 10}), {},
       Strided(1, Padding::kValid), Activation::kNone, 1, 2, 1, {20, 31}},
      // Taps pair with pixels row by row: sum of i * (i + 1) for i in 0..8.
      {"taps in reading order", Ramp(3, 3), MakeFilter(1, 3, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}), {},
       Strided(1, Padding::kValid), Activation::kNone, 1, 1, 1, {240}},
      {"relu6", Map(1, 3, 1, {7, -2, 3}), MakeFilter(1, 1, 1, 1, {1}), {}, Strided(1, Padding::kSame),
       Activation::kRelu6, 1, 3, 1, {6, 0, 3}},
      {"relu", Map(1, 3, 1, {7, -2, 3}), MakeFilter(1, 1, 1, 1, {1}), {}, Strided(1, Padding::kSame),
       Activation::kRelu, 1, 3, 1, {7, 0, 3}},
      // Rows and columns {0, 2, 4} of a 5x5 ramp: 3 * (0 + 2 + 4) + 3 * 5 * (0 + 2 + 4).
      {"dilation 2", Ramp(5, 5), ones3x3, {}, Dilated(2), Activation::kNone, 1, 1, 1, {108}},
  };
  for (const auto& c : cases) {
    FeatureMap out;
    std::string error;
    ASSERT_TRUE(Conv2D(c.in, c.filter, c.bias, c.window, c.activation, out, error)) << c.what << ": " << error;
    ExpectValues(out, c.h, c.w, c.c, c.expected, c.what);
  }
}

TEST(NetKernels, DepthwiseConvolutionCases) {
  FeatureMap out;
  std::string error;
  // Output channel c * multiplier + m reads input channel c.
  ASSERT_TRUE(DepthwiseConv2D(Map(1, 1, 2, {1, 2}), MakeFilter(1, 1, 1, 4, {1, 10, 100, 1000}), 2, {0, 0, 0, 0.5f},
                              Strided(1, Padding::kSame), Activation::kNone, out, error))
      << error;
  ExpectValues(out, 1, 1, 4, {1, 10, 200, 2000.5f}, "multiplier 2");

  // Same padding, stride 2 on 4x4: windows cover rows 0..2 and 2..4. A 1 at
  // (0, 0) meets tap (0, 0); a 2 at (3, 3) meets tap (1, 1).
  FeatureMap deltas(4, 4, 1);
  deltas.at(0, 0, 0) = 1;
  deltas.at(3, 3, 0) = 2;
  std::vector<float> taps(9);
  for (int i = 0; i < 9; ++i) taps[i] = static_cast<float>(i + 1);
  ASSERT_TRUE(DepthwiseConv2D(deltas, MakeFilter(1, 3, 3, 1, taps), 1, {}, Strided(2, Padding::kSame),
                              Activation::kNone, out, error))
      << error;
  ExpectValues(out, 2, 2, 1, {1, 0, 0, 10}, "same stride 2");

  ASSERT_TRUE(DepthwiseConv2D(Ramp(3, 3), MakeFilter(1, 3, 3, 1, taps), 1, {}, Strided(1, Padding::kValid),
                              Activation::kNone, out, error))
      << error;
  ExpectValues(out, 1, 1, 1, {240}, "taps in reading order");

  EXPECT_FALSE(DepthwiseConv2D(Map(1, 1, 2, {1, 2}), MakeFilter(1, 1, 1, 3, {1, 2, 3}), 2, {},
                               Strided(1, Padding::kSame), Activation::kNone, out, error));
}

TEST(NetKernels, AveragePoolCountsOnlyTapsInsideTheImage) {
  FeatureMap out;
  std::string error;
  // Global: one window over the whole 2x3 image, two channels.
  ASSERT_TRUE(AveragePool2D(Map(2, 3, 2, {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60}), 2, 3, Strided(2, Padding::kValid),
                            Activation::kNone, out, error))
      << error;
  ExpectValues(out, 1, 1, 2, {3.5f, 35}, "global");
  // 3x3 same: a corner averages its 4 inside taps, an edge its 6.
  ASSERT_TRUE(AveragePool2D(Map(3, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}), 3, 3, Strided(1, Padding::kSame),
                            Activation::kNone, out, error))
      << error;
  ExpectValues(out, 3, 3, 1, {3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 6.5f, 7}, "same 3x3");
}

TEST(NetKernels, ResizeBilinearCases) {
  const struct {
    const char* what;
    FeatureMap in;
    int h, w;
    bool alignCorners, halfPixel;
    std::vector<float> expected;
  } cases[] = {
      // Sample positions -0.25, 0.25, 0.75, 1.25: the outer two clamp to the edge pixels.
      {"half pixel up 2 to 4", Map(1, 2, 1, {1, 5}), 1, 4, false, true, {1, 2, 4, 5}},
      {"half pixel down 4 to 2", Map(1, 4, 1, {1, 3, 5, 7}), 1, 2, false, true, {2, 6}},
      {"half pixel 2x2 to 4x4", Map(2, 2, 1, {0, 4, 8, 12}), 4, 4, false, true,
       {0, 1, 3, 4, 2, 3, 5, 6, 6, 7, 9, 10, 8, 9, 11, 12}},
      {"corner aligned", Map(1, 2, 1, {1, 5}), 1, 4, true, false, {1, 1 + 4.0f / 3, 1 + 8.0f / 3, 5}},
      {"neither", Map(1, 2, 1, {1, 5}), 1, 4, false, false, {1, 3, 5, 5}},
  };
  for (const auto& c : cases) {
    FeatureMap out;
    std::string error;
    ASSERT_TRUE(ResizeBilinear(c.in, c.h, c.w, c.alignCorners, c.halfPixel, out, error)) << c.what << ": " << error;
    ExpectValues(out, c.h, c.w, 1, c.expected, c.what);
  }
  FeatureMap out;
  std::string error;
  EXPECT_FALSE(ResizeBilinear(Map(1, 2, 1, {1, 5}), 1, 4, true, true, out, error));
}

TEST(NetKernels, TransposeConvolutionScattersEachPixel) {
  FeatureMap out;
  std::string error;
  // Kernel 2, stride 2: each pixel writes its own 2x2 block, scaled.
  ASSERT_TRUE(TransposeConv2DBias(Map(2, 2, 1, {1, 2, 3, 4}), MakeFilter(1, 2, 2, 1, {1, 10, 100, 1000}), {0.5f}, 2, 2,
                                  Padding::kSame, out, error))
      << error;
  ExpectValues(out, 4, 4, 1,
               {1.5f, 10.5f, 2.5f, 20.5f, 100.5f, 1000.5f, 200.5f, 2000.5f,  //
                3.5f, 30.5f, 4.5f, 40.5f, 300.5f, 3000.5f, 400.5f, 4000.5f},
               "2x2 stride 2");

  // Weights [out, kh, kw, in]; a 1x1 kernel with stride 2 leaves the gaps at the bias.
  ASSERT_TRUE(TransposeConv2DBias(Map(1, 1, 2, {1, 10}), MakeFilter(2, 1, 1, 2, {1, 2, 3, 4}), {0.25f, -0.25f}, 2, 2,
                                  Padding::kSame, out, error))
      << error;
  ExpectValues(out, 2, 2, 2, {21.25f, 42.75f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f, -0.25f}, "layout");

  // Kernel 3, stride 2, 2x2 to 4x4: total padding 1, none of it before, so a
  // 1 at (1, 1) lands taps (0, 0)..(1, 1) on outputs (2, 2)..(3, 3).
  FeatureMap delta(2, 2, 1);
  delta.at(1, 1, 0) = 1;
  std::vector<float> taps(9);
  for (int i = 0; i < 9; ++i) taps[i] = static_cast<float>(i + 1);
  ASSERT_TRUE(TransposeConv2DBias(delta, MakeFilter(1, 3, 3, 1, taps), {}, 2, 2, Padding::kSame, out, error)) << error;
  ExpectValues(out, 4, 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 4, 5}, "3x3 stride 2");
}

TEST(NetKernels, BroadcastsAPerChannelOperand) {
  const FeatureMap image = Map(1, 2, 3, {1, 2, 3, 4, 5, 6});
  const FeatureMap perChannel = Map(1, 1, 3, {10, 20, -30});
  FeatureMap out;
  std::string error;
  ASSERT_TRUE(Broadcast(image, perChannel, Elementwise::kMul, Activation::kNone, out, error)) << error;
  ExpectValues(out, 1, 2, 3, {10, 40, -90, 40, 100, -180}, "mul");
  ASSERT_TRUE(Broadcast(perChannel, image, Elementwise::kAdd, Activation::kRelu, out, error)) << error;
  ExpectValues(out, 1, 2, 3, {11, 22, 0, 14, 25, 0}, "add, operands swapped, relu");
  EXPECT_FALSE(Broadcast(image, Map(1, 1, 2, {1, 2}), Elementwise::kAdd, Activation::kNone, out, error));
}

TEST(NetKernels, PointwiseFunctions) {
  const struct {
    float x, hardSwish, logistic;
  } cases[] = {
      {-4.0f, 0.0f, 0.01798620996f}, {-3.0f, 0.0f, 0.04742587318f}, {-1.0f, -1.0f / 3, 0.2689414214f},
      {0.0f, 0.0f, 0.5f},            {1.0f, 2.0f / 3, 0.7310585786f}, {3.0f, 3.0f, 0.9525741268f},
      {4.0f, 4.0f, 0.9820137900f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(HardSwish(c.x), c.hardSwish, 1e-6f) << c.x;
    EXPECT_NEAR(Logistic(c.x), c.logistic, 1e-6f) << c.x;
  }
  EXPECT_EQ(Logistic(-200.0f), 0.0f);
  EXPECT_EQ(Logistic(200.0f), 1.0f);
}

}  // namespace
