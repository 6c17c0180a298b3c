/*
 * Tests the pure size and timing helpers: field size with its texture cap, render scale and render
 * size, big-output choice, the frame step and per-frame decay factors. Each helper takes plain
 * numbers, so every case is a table of inputs and expected outputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/FrameSizes.h"

namespace {

using namespace kyx;

// The width is always 480 and the height is 480·vh/vw rounded: 1080×1920 gives 853.3 → 853,
// 960×541 gives 270.5 → 271, 4000×100 gives 12, raised to 16, and 0×0 gives 480.
TEST(FieldSize, FourHundredEightyWideWithRoundedHeight) {
  const struct {
    unsigned vw, vh;
    int fh;
  } cases[] = {{1920, 1080, 270}, {1080, 1920, 853}, {4000, 100, 16}, {0, 0, 480}, {640, 480, 360},
               {1000, 1001, 480}, {960, 541, 271}};
  for (const auto& c : cases) {
    const Size2 size = FieldSizeFor(c.vw, c.vh);
    EXPECT_EQ(size.width, 480);
    EXPECT_EQ(size.height, c.fh) << c.vw << "x" << c.vh;
  }
}

// The rows never exceed what the context can make; a bound below 16 still
// leaves 16, and an unknown bound (0) caps nothing.
TEST(FieldSize, HeightCappedAtTheMaximumTextureSize) {
  // 100×4000 would need 19200 rows; a bound of 16384 or 8192 caps it, and a bound of 8 still gives
  // 16.
  const struct {
    unsigned vw, vh;
    int maxTexture;
    int fh;
  } cases[] = {{100, 4000, 16384, 16384}, {10, 4000, 16384, 16384}, {100, 4000, 8192, 8192},
               {1080, 1920, 16384, 853}, {1080, 1920, 853, 853}, {1080, 1920, 852, 852}, {100, 4000, 8, 16},
               {100, 4000, 0, 19200}};
  for (const auto& c : cases) {
    const Size2 size = FieldSizeFor(c.vw, c.vh, c.maxTexture);
    EXPECT_EQ(size.width, 480);
    EXPECT_EQ(size.height, c.fh) << c.vw << "x" << c.vh << " max " << c.maxTexture;
  }
}

// A host time that is no number counts as no time: the default step.
TEST(FrameStep, NonFiniteTimesGiveTheDefaultStep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double previous, now;
  } cases[] = {{1.0, nan}, {nan, 1.0}, {1.0, inf}, {1.0, -inf}, {-inf, 1.0}, {inf, inf}, {nan, nan}};
  // Every pair holding a NaN or an infinity falls back to exactly 1/60.
  for (const auto& c : cases) EXPECT_EQ(FrameStepFor(c.previous, c.now), 1.0f / 60.0f) << c.previous << " " << c.now;
}

// Option 0 is Auto, 1 full, 2 is 75% and 3 is 50%; 9 gives full and 2.6 acts as 50%. Sizes never
// fall below 16, so 20×20 at 0.5 gives 16×16 while unboundedHeight keeps 10.
TEST(RenderScale, OptionsAndAuto) {
  const struct {
    float option;
    int vw, vh;
    float scale;
    int w, h;
  } cases[] = {
      {0, 1920, 1080, 1.0f, 1920, 1080}, {0, 3840, 2160, 1.0f, 3840, 2160}, {0, 7680, 4320, 0.5f, 3840, 2160},
      {1, 7680, 4320, 1.0f, 7680, 4320}, {2, 1280, 720, 0.75f, 960, 540},   {3, 20, 20, 0.5f, 16, 16},
      {3, 1920, 1080, 0.5f, 960, 540},   {0, 1, 1, 1.0f, 16, 16},           {9, 1920, 1080, 1.0f, 1920, 1080},
      {2.6f, 100, 100, 0.5f, 50, 50},
  };
  for (const auto& c : cases) {
    const float s = RenderScaleFor(c.option, c.vw, c.vh);
    EXPECT_FLOAT_EQ(s, c.scale) << c.option << " " << c.vw << "x" << c.vh;
    const RenderSize size = RenderSizeFor(c.vw, c.vh, s);
    EXPECT_EQ(size.width, c.w);
    EXPECT_EQ(size.height, c.h);
  }
  // Just above 3840 × 2160 stays at full size thanks to the 0.92 threshold.
  EXPECT_FLOAT_EQ(RenderScaleFor(0, 4000, 2250), 1.0f);
  // 4400×2475 is 10,890,000 pixels, and √(8294400/10890000) ≈ 0.873 falls below the threshold;
  // 4000×2250 gives 0.96 and stays full.
  EXPECT_LT(RenderScaleFor(0, 4400, 2475), 0.92f);
  EXPECT_EQ(RenderSizeFor(20, 20, 0.5f).unboundedHeight, 10);
}

// "Auto" reduces only where the factor falls below 0.92 (about 9,799,622
// output pixels): one viewport a row of pixels either side of that.
TEST(RenderScale, AutoReducesOnlyBelowTheCutOff) {
  // When reduced, the factor is √(8294400/pixels), which brings the render back to 3840×2160 =
  // 8,294,400 pixels.
  const struct {
    int vw, vh;
    bool reduced;
    int w, h;
  } cases[] = {
      {4173, 2348, false, 4173, 2348},  // 9,798,204 pixels: factor 0.92007
      {4174, 2348, true, 3840, 2160},   // 9,800,552 pixels: factor 0.91996
  };
  for (const auto& c : cases) {
    const float s = RenderScaleFor(0, c.vw, c.vh);
    if (c.reduced)
      EXPECT_NEAR(s, std::sqrt(8294400.0 / (double(c.vw) * c.vh)), 1e-6) << c.vw << "x" << c.vh;
    else
      EXPECT_EQ(s, 1.0f) << c.vw << "x" << c.vh;
    const RenderSize size = RenderSizeFor(c.vw, c.vh, s);
    EXPECT_EQ(size.width, c.w);
    EXPECT_EQ(size.height, c.h);
  }
}

// 2560×1600 is 4,096,000 render pixels and counts as big; at 0.75 it is 1920×1200, and 2000×2000
// is exactly 4,000,000, so neither counts. Without generic inertia the output is never big.
TEST(BigOutputs, StrictlyAboveFourMillionRenderPixelsWithGenericInertia) {
  EXPECT_TRUE(IsBigOutput(true, RenderSizeFor(2560, 1600, 1.0f)));
  EXPECT_FALSE(IsBigOutput(true, RenderSizeFor(2560, 1600, 0.75f)));
  EXPECT_FALSE(IsBigOutput(true, RenderSizeFor(2000, 2000, 1.0f)));
  EXPECT_FALSE(IsBigOutput(true, RenderSizeFor(1920, 1080, 1.0f)));
  EXPECT_FALSE(IsBigOutput(false, RenderSizeFor(2560, 1600, 1.0f)));
}

// The step is now − previous, held between 1/240 and 1/15; a zero or backward step, or a negative
// previous time, gives 1/60, while a previous time of 0 is accepted.
TEST(FrameStep, HostTimeStepLimitedOrOneSixtieth) {
  const struct {
    double previous, now;
    float step;
  } cases[] = {{-1.0, 5.0, 1 / 60.0f}, {5.0, 5.0, 1 / 60.0f}, {5.0, 4.0, 1 / 60.0f}, {5.0, 5.02, 0.02f},
               {5.0, 5.001, 1 / 240.0f}, {5.0, 6.0, 1 / 15.0f}, {0.0, 1 / 30.0, 1 / 30.0f},
               {-0.001, 0.02, 1 / 60.0f}};
  for (const auto& c : cases) EXPECT_NEAR(FrameStepFor(c.previous, c.now), c.step, 1e-6) << c.previous << "->" << c.now;
}

// The factor is the base raised to 60·step: 0.72 at 1/60 leaves a rate of 0.28, 0.72² = 0.5184 at
// 1/30 leaves 0.4816, and a base of 0 stays 0.
TEST(PerFrameFactor, SameDecayPerSecondAtAnyFrameRate) {
  EXPECT_NEAR(1.0f - PerFrameFactor(0.9 * 0.8, 1 / 60.0f), 0.28f, 1e-5);
  EXPECT_NEAR(1.0f - PerFrameFactor(0.9 * 0.8, 1 / 30.0f), 0.4816f, 1e-4);
  EXPECT_NEAR(PerFrameFactor(0.92, 1 / 30.0f), 0.92f * 0.92f, 1e-6);
  EXPECT_FLOAT_EQ(PerFrameFactor(0.0, 1 / 60.0f), 0.0f);
}

}  // namespace
