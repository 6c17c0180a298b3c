// snoise against an independent processor transcription of the same published
// algorithm (0.6 kernel, scale 42, ((34 x) + 1) x permutation, 7 x 7 ring).
#include "models/LibraryModel.h"
#include "tests/shaders/GlProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class SimplexNoiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!kyxtest::EnsureGl(&error)) GTEST_SKIP() << "no headless GL context: " << error;
  }
};

TEST_F(SimplexNoiseTest, MatchesTheReferenceAlgorithm) {
  // The points are spread over sign and magnitude; each is sent to the driver through
  // std::to_string, and the model gets the same floats.
  const float points[][3] = {{0.1f, 0.2f, 0.3f},      {1.7f, -2.3f, 0.45f},  {12.34f, 5.67f, 8.9f},
                             {-7.1f, 3.3f, -0.2f},    {0.73f, 0.41f, 0.0f},  {25.5f, -13.25f, 3.125f},
                             {-40.2f, 17.9f, 33.3f},  {2.2f, 2.9f, 1.1f}};
  std::vector<std::string> expressions;
  for (const auto& p : points) {
    expressions.push_back("vec4( snoise( vec3( " + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                          std::to_string(p[2]) + " ) + probeZero ) )");
  }
  std::string error;
  const auto values = kyxtest::EvaluateVec4(expressions, &error, "uniform float probeZero;\n");
  // A size mismatch means compilation or evaluation failed; the error text explains why.
  ASSERT_EQ(values.size(), expressions.size()) << error;
  float spread = 0.0f;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float expected = model::Snoise(points[i][0], points[i][1], points[i][2]);
    EXPECT_NEAR(values[i][0], expected, 1e-4f) << expressions[i];
    spread = std::max(spread, std::fabs(expected));
  }
  // Guards against a tolerance of 1e-4 passing only because every value sits near zero.
  EXPECT_GT(spread, 0.2f) << "the reference points should not all sit near zero";
}

TEST_F(SimplexNoiseTest, FieldIsDeterministicBoundedAndCentred) {
  // Red is snoise and green is fbm3 over a 64 x 64 grid, scaled by (0.173, 0.291) per pixel, at
  // the depth set by probeZ.
  auto program = kyxtest::BuildProbe(
      "\nuniform float probeZ;\n"
      "void main()\n{\n"
      "\tvec3 v = vec3( gl_FragCoord.xy * vec2( 0.173, 0.291 ), probeZ );\n"
      "\tfragColor = vec4( snoise( v ), fbm3( v ), 0.0, 1.0 );\n}\n");
  ASSERT_TRUE(program->ok()) << program->log();
  double sum = 0.0, squares = 0.0;
  float low = 0.0f, high = 0.0f;
  int count = 0;
  for (float z : {0.0f, 3.7f, -11.2f}) {
    program->SetFloat("probeZ", z);
    const kyxtest::FloatImage first = kyxtest::Draw(*program, 64, 64);
    const kyxtest::FloatImage second = kyxtest::Draw(*program, 64, 64);
    // Two draws of the same slice must be bitwise equal.
    ASSERT_EQ(first.rgba, second.rgba) << "z " << z;
    for (std::size_t i = 0; i < first.rgba.size(); i += 4) {
      const float n = first.rgba[i];
      ASSERT_GE(n, -1.0f) << "z " << z;
      ASSERT_LE(n, 1.0f) << "z " << z;
      ASSERT_GE(first.rgba[i + 1], 0.0f) << "fbm3, z " << z;
      ASSERT_LE(first.rgba[i + 1], 1.0f) << "fbm3, z " << z;
      low = std::min(low, n);
      high = std::max(high, n);
      sum += n;
      squares += double(n) * n;
      ++count;
    }
  }
  const double mean = sum / count;
  // Population deviation sqrt(E[n²] − mean²), taken over 3 · 4096 = 12288 samples.
  const double deviation = std::sqrt(squares / count - mean * mean);
  EXPECT_LT(std::fabs(mean), 0.05);
  EXPECT_GT(deviation, 0.15);
  // The extremes must pass ±0.6, so a field squashed towards zero fails.
  EXPECT_LT(low, -0.6f);
  EXPECT_GT(high, 0.6f);
}

}  // namespace
