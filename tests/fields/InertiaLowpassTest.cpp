// The inertia field pass: a nine-tap disc low-pass of the spring displacement.
#include <cmath>
#include <ostream>
#include <string>

#include "fields/InertiaStage.h"
#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

Image RunLowpass(const Image& phys, float aspYX) {
  Target source(phys, Format::kRgba32F);
  Target out(phys.width(), phys.height(), Format::kRgba32F);
  Pass lowpass("inertia_lowpass.glsl", kyx::InertiaStage::ProgramDefines());
  lowpass.Texture("physTex", 0, source).Set("aspYX", aspYX);
  lowpass.Draw(out);
  return out.Read();
}

struct UniformCase {
  const char* name;
  float dx, dy;
  int width, height;
  friend void PrintTo(const UniformCase& c, std::ostream* os) { *os << c.name; }
};

const UniformCase kUniformCases[] = {
    {"Landscape", 0.03f, -0.05f, 48, 27},
    {"Portrait", -0.08f, 0.08f, 27, 48},
    {"Zero", 0, 0, 32, 18},
};

class InertiaUniformTest : public GlTest, public ::testing::WithParamInterface<UniformCase> {};

// The weights sum to the divisor, so a uniform displacement comes out
// unchanged everywhere, the borders included.
TEST_P(InertiaUniformTest, UniformDisplacementPassesUnchanged) {
  const UniformCase& c = GetParam();
  Image out = RunLowpass(Image(c.width, c.height, {5, -5, c.dx, c.dy}),
                         static_cast<float>(c.height) / c.width);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const Texel& t = out.at(x, y);
      ASSERT_NEAR(t.r, c.dx, 1e-6) << "at " << x << "," << y;
      ASSERT_NEAR(t.g, c.dy, 1e-6) << "at " << x << "," << y;
      ASSERT_EQ(t.b, 0.0f);
      ASSERT_EQ(t.a, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InertiaUniformTest, ::testing::ValuesIn(kUniformCases),
                         [](const auto& info) { return std::string(info.param.name); });

using InertiaLowpassTest = GlTest;

// On a 128-texel-high field the nearest outer tap lies 1.8 texels from the
// centre, so a one-texel spike is seen only by the centre tap: weight 2 of 10.
TEST_F(InertiaLowpassTest, CentreTapWeighsTwoTenths) {
  Image phys(128, 128);
  phys.at(64, 64) = {0, 0, 1, -0.5f};
  Image out = RunLowpass(phys, 1.0f);
  EXPECT_NEAR(out.at(64, 64).r, 0.2f, 1e-5);
  EXPECT_NEAR(out.at(64, 64).g, -0.1f, 1e-5);
}

// A displacement that grows linearly across the picture is reproduced by
// linear filtering, so the result is the mean tap position: the centre plus
// the mean of the spiral offsets, x scaled by height / width.
TEST_F(InertiaLowpassTest, TapsFormTheAspectCorrectedSpiral) {
  constexpr int kW = 128, kH = 72;
  constexpr float kAspYX = static_cast<float>(kH) / kW;
  Image phys(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) phys.at(x, y) = {0, 0, (x + 0.5f) / kW, (y + 0.5f) / kH};
  Image out = RunLowpass(phys, kAspYX);

  float offsetX = 0, offsetY = 0;
  for (int k = 1; k <= 8; ++k) {
    float angle = 2.39996f * k, radius = 0.04f * std::sqrt(k / 8.0f);
    offsetX += std::cos(angle) * radius * kAspYX;
    offsetY += std::sin(angle) * radius;
  }
  for (auto [x, y] : {std::pair{64, 36}, {20, 20}, {100, 50}}) {
    EXPECT_NEAR(out.at(x, y).r, (x + 0.5f) / kW + offsetX / 10, 2e-5) << "at " << x << "," << y;
    EXPECT_NEAR(out.at(x, y).g, (y + 0.5f) / kH + offsetY / 10, 2e-5) << "at " << x << "," << y;
  }
}

}  // namespace
}  // namespace fieldtest
