// The two-radius blur, run horizontally then vertically as the pipeline does,
// against the Gaussian sums worked out on the processor with edge clamping.
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

// The field is 48 x 27 texels, so the large kernel's 21-texel reach runs past both edges in x and
// in y.
constexpr int kW = 48;
constexpr int kH = 27;

// One direction of a Gaussian over taps -reach..reach spaced `stride` texels,
// weight exp(-i^2 / spread), reading `value` with clamped coordinates.
float GaussianAlong(int reach, float spread, int stride, const std::function<float(int)>& value) {
  float sum = 0.0f, weights = 0.0f;
  for (int i = -reach; i <= reach; ++i) {
    // With reach 4 and spread 8, the outer taps weigh exp(-16/8) ≈ 0.135 against the centre's 1.
    float w = std::exp(-static_cast<float>(i * i) / spread);
    sum += w * value(i * stride);
    weights += w;
  }
  return sum / weights;
}

// These match the target's GL_CLAMP_TO_EDGE sampling: a tap past the border reads the border
// texel.
int ClampX(int x) { return std::clamp(x, 0, kW - 1); }
int ClampY(int y) { return std::clamp(y, 0, kH - 1); }

struct BlurCase {
  const char* name;
  std::function<float(int, int)> mask;
  friend void PrintTo(const BlurCase& c, std::ostream* os) { *os << c.name; }
};

// The cases place the mask's edges inside the field, along both borders, and on the corner texel,
// where clamping repeats one value for every out-of-range tap.
const BlurCase kBlurCases[] = {
    {"StepEdge", [](int x, int) { return x >= 20 ? 1.0f : 0.0f; }},
    {"CornerAtTheBorders", [](int x, int y) { return x >= 30 && y >= 14 ? 1.0f : 0.0f; }},
    {"SingleTexelInTheCorner", [](int x, int y) { return x == 0 && y == 0 ? 1.0f : 0.0f; }},
};

class BlurTest : public GlTest, public ::testing::WithParamInterface<BlurCase> {};

TEST_P(BlurTest, MatchesSeparableGaussians) {
  // Only red carries the mask; green and blue hold constants, and alpha carries a ramp, so any
  // wrong channel routing shows.
  Image raw(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) raw.at(x, y) = {GetParam().mask(x, y), 0.5f, 0.25f, 0.01f * (x + y)};

  Target a(raw, Format::kRgba16F);
  Target b(kW, kH, Format::kRgba32F);
  Target finished(kW, kH, Format::kRgba32F);
  Pass blur("blur.glsl");
  // The first pass steps one texel in x; the second reads its float output and steps one texel in
  // y.
  blur.Texture("src", 0, a).Set("dir", 1.0f / kW, 0).Set("passIndex", 0);
  blur.Draw(b);
  Image horizontal = b.Read();
  blur.Texture("src", 0, b).Set("dir", 0, 1.0f / kH).Set("passIndex", 1);
  blur.Draw(finished);
  Image both = finished.Read();

  auto r = [&](int x, int y) { return raw.at(ClampX(x), ClampY(y)).r; };
  auto smallH = [&](int x, int y) { return GaussianAlong(4, 8, 1, [&](int d) { return r(x + d, y); }); };
  // Taps sit 3 texels apart, so reach 7 spans ±21 texels. The outermost taps weigh exp(-49/32) ≈
  // 0.216.
  auto largeH = [&](int x, int y) { return GaussianAlong(7, 32, 3, [&](int d) { return r(x + d, y); }); };
  constexpr float kTolerance = 2e-3f;  // the raw mask sits in a half-float target
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const Texel& h = horizontal.at(x, y);
      ASSERT_NEAR(h.r, raw.at(x, y).r, kTolerance) << "horizontal at " << x << "," << y;
      ASSERT_NEAR(h.g, smallH(x, y), kTolerance) << "horizontal at " << x << "," << y;
      ASSERT_NEAR(h.b, largeH(x, y), kTolerance) << "horizontal at " << x << "," << y;
      ASSERT_NEAR(h.a, raw.at(x, y).a, kTolerance) << "horizontal at " << x << "," << y;

      // The vertical sums reread the horizontal expectations at clamped rows, matching the pass
      // that blurs green and blue again while red and alpha pass through.
      float smallV = GaussianAlong(4, 8, 1, [&](int d) { return smallH(x, ClampY(y + d)); });
      float largeV = GaussianAlong(7, 32, 3, [&](int d) { return largeH(x, ClampY(y + d)); });
      const Texel& v = both.at(x, y);
      ASSERT_NEAR(v.r, raw.at(x, y).r, kTolerance) << "vertical at " << x << "," << y;
      ASSERT_NEAR(v.g, smallV, kTolerance) << "vertical at " << x << "," << y;
      ASSERT_NEAR(v.b, largeV, kTolerance) << "vertical at " << x << "," << y;
      ASSERT_NEAR(v.a, raw.at(x, y).a, kTolerance) << "vertical at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BlurTest, ::testing::ValuesIn(kBlurCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fieldtest
