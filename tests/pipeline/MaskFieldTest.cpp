// The mask field as the pipeline leaves it in F: the mask source, the luma
// key, "Full Frame", and the two blurs measured against their Gaussian
// weights on step edges.
#include <cmath>
#include <functional>
#include <vector>

#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;

constexpr int kW = 96;
constexpr int kH = 54;  // field 480 × 270

struct UniformCase {
  const char* name;
  kyxhost::Image picture;
  std::vector<std::pair<const char*, float>> params;
  float mask;  // expected r, g and b
  float luma;  // expected a
};

TEST_F(PipelineTest, MaskFieldChannelsOfUniformInputsAfterTheWarmUp) {
  const float grey128 = 128.0f / 255.0f;
  const std::vector<UniformCase> cases = {
      {"alpha mask", kyxtest::Uniform(kW, kH, 100, 50, 25, 128), {}, 128.0f / 255.0f,
       float(kyxtest::PremultipliedLuma(100, 50, 25))},
      {"alpha mask, transparent", kyxtest::Uniform(kW, kH, 0, 0, 0, 0), {}, 0.0f, 0.0f},
      {"luma key at the threshold", kyxtest::Uniform(kW, kH, 128, 128, 128, 255),
       {{"Mask_Source", 1.0f}, {"Luma_Key", grey128}}, 0.5f, grey128},
      {"luma key, bright", kyxtest::Uniform(kW, kH, 255, 255, 255, 255), {{"Mask_Source", 1.0f}}, 1.0f, 1.0f},
      {"luma key, dark", kyxtest::Uniform(kW, kH, 13, 13, 13, 255), {{"Mask_Source", 1.0f}}, 0.0f,
       float(kyxtest::PremultipliedLuma(13, 13, 13))},
      // With the key at 0 an opaque black pixel sits on the threshold (0.5);
      // a transparent one is outside whatever its colour.
      {"luma key 0, opaque black", kyxtest::Uniform(kW, kH, 0, 0, 0, 255),
       {{"Mask_Source", 1.0f}, {"Luma_Key", 0.0f}}, 0.5f, 0.0f},
      {"luma key 0, transparent bright", kyxtest::Uniform(kW, kH, 255, 255, 255, 0),
       {{"Mask_Source", 1.0f}, {"Luma_Key", 0.0f}}, 0.0f, 0.0f},
      {"full frame, transparent", kyxtest::Uniform(kW, kH, 0, 0, 0, 0), {{"Scope", 0.0f}}, 1.0f, 0.0f},
      {"full frame, half alpha", kyxtest::Uniform(kW, kH, 100, 50, 25, 128), {{"Scope", 0.0f}}, 1.0f,
       float(kyxtest::PremultipliedLuma(100, 50, 25))},
      {"full frame beats the luma key", kyxtest::Uniform(kW, kH, 13, 13, 13, 255),
       {{"Scope", 0.0f}, {"Mask_Source", 1.0f}}, 1.0f, float(kyxtest::PremultipliedLuma(13, 13, 13))},
  };
  for (const UniformCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(kW, kH, c.picture);
    for (const auto& [name, value] : c.params) rig.Set(name, value);
    ASSERT_TRUE(rig.Frames(4));
    const kyxhost::FloatImage field = kyxtest::ReadTexture(rig.Stages().mask.Field().Newest());
    ASSERT_EQ(field.width, 480);
    ASSERT_EQ(field.height, 270);
    for (auto [x, y] : {std::pair{0, 0}, {240, 135}, {479, 269}, {17, 250}}) {
      const float* p = field.Pixel(x, y);
      EXPECT_NEAR(p[0], c.mask, 2e-3) << x << "," << y;
      EXPECT_NEAR(p[1], c.mask, 2e-3) << x << "," << y;
      EXPECT_NEAR(p[2], c.mask, 2e-3) << x << "," << y;
      EXPECT_NEAR(p[3], c.luma, 2e-3) << x << "," << y;
    }
  }
}

TEST_F(PipelineTest, FullFrameMasksTransparentPartsWhileTheLumaStaysThePictures) {
  // Left half opaque, right half transparent.
  kyxhost::Image picture = kyxtest::Uniform(kW, kH, 0, 0, 0, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW / 2; ++x) {
      std::uint8_t* p = picture.Pixel(x, y);
      p[0] = 200, p[1] = 160, p[2] = 40, p[3] = 255;
    }
  Rig rig(kW, kH, picture);
  rig.Set("Scope", 0.0f);
  ASSERT_TRUE(rig.Frames(4));
  const kyxhost::FloatImage field = kyxtest::ReadTexture(rig.Stages().mask.Field().Newest());
  const float luma = float(kyxtest::PremultipliedLuma(200, 160, 40));
  for (int x = 0; x < 480; x += 7) {
    const float* p = field.Pixel(x, 100);
    EXPECT_NEAR(p[0], 1.0f, 1e-3) << x;
    EXPECT_NEAR(p[1], 1.0f, 1e-3) << x;
    EXPECT_NEAR(p[2], 1.0f, 1e-3) << x;
    if (x < 230) EXPECT_NEAR(p[3], luma, 2e-3) << x;
    if (x > 250) EXPECT_NEAR(p[3], 0.0f, 1e-3) << x;
  }
}

// The blurs of the vertical pass read along y, the horizontal ones along x;
// a step edge across either direction shows both kernels.
struct EdgeCase {
  const char* name;
  bool vertical;  // a vertical edge: the left half is opaque
};

// Edge-clamped weighted average of `profile` with weights exp(-i²/(2σ²)).
double Gauss(const std::vector<double>& profile, int at, int taps, int stride, double twoSigmaSquared) {
  double sum = 0.0, weight = 0.0;
  for (int i = -taps; i <= taps; ++i) {
    const double w = std::exp(-double(i * i) / twoSigmaSquared);
    const int k = std::clamp(at + i * stride, 0, int(profile.size()) - 1);
    sum += w * profile[k];
    weight += w;
  }
  return sum / weight;
}

TEST_F(PipelineTest, BlursFollowTheirGaussianWeightsAcrossAStepEdge) {
  for (const EdgeCase& edge : {EdgeCase{"vertical edge", true}, EdgeCase{"horizontal edge", false}}) {
    SCOPED_TRACE(edge.name);
    kyxhost::Image picture = kyxtest::Uniform(kW, kH, 0, 0, 0, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (edge.vertical ? x < 41 : y < 23) {
          std::uint8_t* p = picture.Pixel(x, y);
          p[0] = p[1] = p[2] = 180, p[3] = 255;
        }
    Rig rig(kW, kH, picture);
    rig.Set("Edge_Smooth", 0.0f);  // F is the current frame's field
    ASSERT_TRUE(rig.Frames(3));
    const kyxhost::FloatImage field = kyxtest::ReadTexture(rig.Stages().mask.Field().Newest());
    const int length = edge.vertical ? field.width : field.height;
    const int across = edge.vertical ? field.height / 2 : field.width / 2;
    auto at = [&](int i) { return edge.vertical ? field.Pixel(i, across) : field.Pixel(across, i); };
    std::vector<double> mask(length);
    for (int i = 0; i < length; ++i) mask[i] = at(i)[0];
    ASSERT_NEAR(mask.front(), 1.0, 1e-3);
    ASSERT_NEAR(mask.back(), 0.0, 1e-3);
    double largestGap = 0.0;
    for (int i = 0; i < length; ++i) {
      const double small = Gauss(mask, i, 4, 1, 8.0);
      const double large = Gauss(mask, i, 7, 3, 32.0);
      EXPECT_NEAR(at(i)[1], small, 2e-3) << i;
      EXPECT_NEAR(at(i)[2], large, 2e-3) << i;
      largestGap = std::max(largestGap, std::fabs(large - mask[i]));
    }
    // The large blur reaches far beyond the edge (sigma 12 texels).
    EXPECT_GT(largestGap, 0.3);
    const double edgeLuma = 180.0 / 255.0;
    EXPECT_NEAR(at(0)[3], edgeLuma, 2e-3);
    EXPECT_NEAR(at(length - 1)[3], 0.0, 1e-3);
  }
}

}  // namespace
