// Where the orb lands on a non-square output, through plugMain: centre,
// radius in picture heights, the antialiased band over the outer 1.5 % of
// the radius, and the picture around the orb under Outside and Mix.
#include <algorithm>
#include <cmath>

#include "plugin/PluginTestSupport.h"

namespace {

using kyxhost::HostFramebuffer;
using kyxhost::Image;
using kyxhost::InputTexture;
using kyxtest::PluginTest;

constexpr int kW = 60;
constexpr int kH = 36;
constexpr std::uint8_t kInput[4] = {200, 120, 60, 255};

double Smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

struct Case {
  const char* what;
  float orbX, orbY, radius, outside, mix;
};

const Case kCases[] = {
    {"defaults", 0.5f, 0.5f, 0.48f, 0.0f, 1.0f},
    {"off centre, small", 0.3f, 0.62f, 0.3f, 0.0f, 1.0f},
    {"low right, large, picture half shown around it", 0.72f, 0.35f, 0.55f, 0.5f, 1.0f},
    {"blended with the input", 0.45f, 0.4f, 0.4f, 0.25f, 0.6f},
};

// The orb is round in picture heights: its edge band sits where
// rr = |(x * aspect, y) - (Orb_X * aspect, Orb_Y)| / Radius runs from 0.985 to 1.
TEST_F(PluginTest, OrbGeometryOnANonSquareOutput) {
  const Image picture = kyxtest::Uniform(kW, kH, kInput[0], kInput[1], kInput[2], kInput[3]);
  auto instance = Instantiate(kW, kH);
  ASSERT_NE(instance, nullptr);
  HostFramebuffer target(kW, kH);
  InputTexture input(picture);
  int frame = 0;
  for (const Case& c : kCases) {
    for (const auto& [name, value] : {std::pair{"Orb_X", c.orbX}, {"Orb_Y", c.orbY}, {"Radius", c.radius},
                                      {"Outside", c.outside}, {"Mix", c.mix}})
      ASSERT_EQ(instance->SetParameter(name, value), ffgl::kSuccess) << name;
    instance->SetTime(frame++ / 60.0);
    ASSERT_EQ(instance->Process(target, input), ffgl::kSuccess);
    const Image out = target.ReadImage();

    const double aspect = double(kW) / kH;
    int inBand = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double px = (x + 0.5) / kH, py = (y + 0.5) / kH;  // aspect space, picture height 1
        const double rr = std::hypot(px - c.orbX * aspect, py - c.orbY) / c.radius;
        const double edge = rr < 1.0 ? 1.0 - Smoothstep(0.985, 1.0, rr) : 0.0;
        if (edge > 0.02 && edge < 0.98) ++inBand;
        const double alpha = 1.0 + (std::max(c.outside * 1.0, edge) - 1.0) * c.mix;
        const std::uint8_t* p = out.Pixel(x, y);
        // One 8-bit step: the host framebuffer rounds to 1/255.
        ASSERT_NEAR(p[3], alpha * 255.0, 1.01) << c.what << ", pixel " << x << "," << y << " rr " << rr;
        if (rr >= 1.0) {
          // Around the orb: the straight input dimmed by Outside, blended with the input by Mix.
          for (int k = 0; k < 3; ++k) {
            const double straight = kInput[k] / 255.0;
            const double colour = straight + (straight * c.outside - straight) * c.mix;
            ASSERT_NEAR(p[k], colour * alpha * 255.0, 1.01) << c.what << ", pixel " << x << "," << y << " channel " << k;
          }
        }
      }
    EXPECT_GE(inBand, 4) << c.what << ": the fixture must put pixels inside the edge band";
  }
}

}  // namespace
