// The mask pass: where the mask comes from, the luminance channel, and which
// part of the input texture it reads.
#include <ostream>
#include <string>

#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

constexpr int kFieldW = 32;
constexpr int kFieldH = 18;

float PremultipliedLuma(const Texel& t) { return 0.299f * t.r + 0.587f * t.g + 0.114f * t.b; }

Image RunMask(const Image& input, float maxU, float maxV, float maskMode, float lumaKey,
              Format inputFormat = Format::kRgba8) {
  Target source(input, inputFormat);
  Target field(kFieldW, kFieldH, Format::kRgba32F);
  Pass mask("mask.glsl");
  mask.Texture("inputTexture", 0, source)
      .Set("maxUV", maxU, maxV)
      .Set("fieldTexel", 1.0f / kFieldW, 1.0f / kFieldH)
      .Set("maskMode", maskMode)
      .Set("lumaKey", lumaKey);
  mask.Draw(field);
  return field.Read();
}

struct UniformInputCase {
  const char* name;
  Texel input;  // premultiplied, exact in 8 bits
  float maskMode;
  float lumaKey;
  float expectedMask;
  friend void PrintTo(const UniformInputCase& c, std::ostream* os) { *os << c.name; }
};

const UniformInputCase kUniformInputs[] = {
    {"AlphaSourceTakesAlpha", {Byte(60), Byte(120), Byte(30), Byte(153)}, 0, 0.12f, Byte(153)},
    {"AlphaSourceTransparent", {0, 0, 0, 0}, 0, 0.12f, 0.0f},
    {"LumaAtKeyGivesHalf", {Byte(128), Byte(128), Byte(128), 1}, 1, Byte(128), 0.5f},
    {"LumaBrightOpaqueIsInside", {Byte(230), Byte(230), Byte(230), 1}, 1, 0.12f, 1.0f},
    {"LumaDarkOpaqueIsOutside", {Byte(20), Byte(20), Byte(20), 1}, 1, 0.12f, 0.0f},
    // Straight luma 0.78 is far above the key; the stored premultiplied luma (0.39) would be below it.
    {"LumaKeysStraightColour", {Byte(100), Byte(100), Byte(100), Byte(128)}, 1, 0.5f, 1.0f},
    {"LumaTransparentBrightIsOutside", {1, 1, 1, 0}, 1, 0.12f, 0.0f},
    // At key 0 a black texel sits in the middle of the soft key: only the alpha test keeps it out.
    {"LumaTransparentOutsideAtZeroKey", {1, 1, 1, 0}, 1, 0.0f, 0.0f},
    // The source is the nearest whole option: a dark opaque texel tells alpha from luma.
    {"SourceJustBelowHalfIsAlpha", {Byte(20), Byte(20), Byte(20), 1}, 0.45f, 0.12f, 1.0f},
    {"SourceJustAboveHalfIsLumaKey", {Byte(20), Byte(20), Byte(20), 1}, 0.55f, 0.12f, 0.0f},
    {"FullFrameIsOneWhenTransparent", {0, 0, 0, 0}, 2, 0.12f, 1.0f},
    {"FullFrameIsOneWhenOpaque", {Byte(60), Byte(120), Byte(30), Byte(153)}, 2, 0.12f, 1.0f},
};

class MaskUniformInputTest : public GlTest, public ::testing::WithParamInterface<UniformInputCase> {};

TEST_P(MaskUniformInputTest, MaskAndLuminance) {
  const UniformInputCase& c = GetParam();
  Image field = RunMask(Image(64, 36, c.input), 1, 1, c.maskMode, c.lumaKey);
  // The luminance channel is luma x alpha: the luma of the premultiplied colour,
  // zero where alpha is zero whatever the colour channels hold.
  float expectedLuma = c.input.a > 0 ? PremultipliedLuma(c.input) : 0.0f;
  for (int y = 0; y < kFieldH; ++y) {
    for (int x = 0; x < kFieldW; ++x) {
      const Texel& t = field.at(x, y);
      ASSERT_NEAR(t.r, c.expectedMask, 1e-4) << "at " << x << "," << y;
      ASSERT_NEAR(t.a, expectedLuma, 1e-4) << "at " << x << "," << y;
      ASSERT_EQ(t.g, 0.0f);
      ASSERT_EQ(t.b, 0.0f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskUniformInputTest, ::testing::ValuesIn(kUniformInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// A float input can carry alpha below one 8-bit step: the colour counts only
// above an alpha of 1e-4, one texel either side of it.
struct FaintAlphaCase {
  const char* name;
  float alpha;
  float lumaKey;
  float expectedMask;
  float expectedLuma;
  friend void PrintTo(const FaintAlphaCase& c, std::ostream* os) { *os << c.name; }
};

const FaintAlphaCase kFaintAlphas[] = {
    {"JustAboveTheAlphaGateKeysItsColour", 1.5e-4f, 0.12f, 1.0f, 0.9f * 1.5e-4f},
    {"JustBelowTheAlphaGateIsOutsideWithoutLuma", 0.5e-4f, 0.12f, 0.0f, 0.0f},
    // At key 0 black sits halfway up the soft key: only the alpha test keeps it out.
    {"JustBelowTheAlphaGateIsOutsideAtKeyZero", 0.5e-4f, 0.0f, 0.0f, 0.0f},
};

class MaskFaintAlphaTest : public GlTest, public ::testing::WithParamInterface<FaintAlphaCase> {};

TEST_P(MaskFaintAlphaTest, LumaKeyOfAFloatInput) {
  const FaintAlphaCase& c = GetParam();
  const float grey = 0.9f * c.alpha;  // straight grey 0.9, well above the key
  const Texel t = RunMask(Image(64, 36, {grey, grey, grey, c.alpha}), 1, 1, 1, c.lumaKey, Format::kRgba32F).at(5, 7);
  EXPECT_NEAR(t.r, c.expectedMask, 1e-4);
  EXPECT_NEAR(t.a, c.expectedLuma, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskFaintAlphaTest, ::testing::ValuesIn(kFaintAlphas),
                         [](const auto& info) { return std::string(info.param.name); });

using MaskTest = GlTest;

// The host texture is allocated larger than the picture: only the visible
// 64 x 36 corner may reach the field, mapped over its whole width and height.
TEST_F(MaskTest, ReadsOnlyTheVisiblePartOfTheInput) {
  const Texel white{1, 1, 1, 1};
  const Texel hidden{Byte(153), 0, Byte(153), Byte(153)};
  Image input(128, 64, hidden);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) input.at(x, y) = x < 32 ? white : Texel{};

  Image field = RunMask(input, 64.0f / 128.0f, 36.0f / 64.0f, 0, 0.12f);
  for (int y = 0; y < kFieldH; ++y) {
    for (int x = 0; x < kFieldW; ++x) {
      float expected = x < kFieldW / 2 ? 1.0f : 0.0f;
      ASSERT_NEAR(field.at(x, y).r, expected, 1e-4) << "at " << x << "," << y;
      ASSERT_NEAR(field.at(x, y).a, expected, 1e-4) << "at " << x << "," << y;
    }
  }
}

// Each field texel covers 2 x 2 input pixels here, and its four sub-texel
// samples land on their centres: a pixel checkerboard averages to one half.
TEST_F(MaskTest, AveragesFourSubTexelSamples) {
  Image input(64, 36);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x + y) % 2 == 0) input.at(x, y) = {1, 1, 1, 1};

  Image field = RunMask(input, 1, 1, 0, 0.12f);
  for (int y = 0; y < kFieldH; ++y) {
    for (int x = 0; x < kFieldW; ++x) {
      ASSERT_NEAR(field.at(x, y).r, 0.5f, 1e-4) << "at " << x << "," << y;
      ASSERT_NEAR(field.at(x, y).a, 0.5f, 1e-4) << "at " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace fieldtest
