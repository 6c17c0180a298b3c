// snoise against an independent CPU transcription of the same published
// algorithm (0.6 kernel, scale 42, ((34 x) + 1) x permutation, 7 x 7 ring).
#include "tests/shaders/GlProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

float Mod289(float x) { return x - std::floor(x * (1.0f / 289.0f)) * 289.0f; }
float Permute(float x) { return Mod289(((x * 34.0f) + 1.0f) * x); }
float TaylorInvSqrt(float r) { return 1.79284291400159f - 0.85373472095314f * r; }
float Step(float edge, float x) { return x < edge ? 0.0f : 1.0f; }

float SimplexReference(float vx, float vy, float vz) {
  const float v[3] = {vx, vy, vz};
  const float skew = (vx + vy + vz) * (1.0f / 3.0f);
  float i[3], x0[3];
  for (int k = 0; k < 3; ++k) i[k] = std::floor(v[k] + skew);
  const float unskew = (i[0] + i[1] + i[2]) * (1.0f / 6.0f);
  for (int k = 0; k < 3; ++k) x0[k] = v[k] - i[k] + unskew;

  // Which simplex: ordering of the x0 components.
  const float g[3] = {Step(x0[1], x0[0]), Step(x0[2], x0[1]), Step(x0[0], x0[2])};
  const float l[3] = {1.0f - g[0], 1.0f - g[1], 1.0f - g[2]};
  const float i1[3] = {std::min(g[0], l[2]), std::min(g[1], l[0]), std::min(g[2], l[1])};
  const float i2[3] = {std::max(g[0], l[2]), std::max(g[1], l[0]), std::max(g[2], l[1])};

  float corner[4][3];
  for (int k = 0; k < 3; ++k) {
    corner[0][k] = x0[k];
    corner[1][k] = x0[k] - i1[k] + 1.0f / 6.0f;
    corner[2][k] = x0[k] - i2[k] + 1.0f / 3.0f;
    corner[3][k] = x0[k] - 0.5f;
  }
  for (int k = 0; k < 3; ++k) i[k] = Mod289(i[k]);
  const float offset[4][3] = {{0, 0, 0}, {i1[0], i1[1], i1[2]}, {i2[0], i2[1], i2[2]}, {1, 1, 1}};

  const float n = 0.142857142857f;
  const float ns[3] = {n * 2.0f, n * 0.5f - 1.0f, n * 1.0f};
  float sum = 0.0f;
  for (int c = 0; c < 4; ++c) {
    const float p = Permute(Permute(Permute(i[2] + offset[c][2]) + i[1] + offset[c][1]) + i[0] + offset[c][0]);
    const float j = p - 49.0f * std::floor(p * ns[2] * ns[2]);
    const float xq = std::floor(j * ns[2]);
    const float yq = std::floor(j - 7.0f * xq);
    const float x = xq * ns[0] + ns[1];
    const float y = yq * ns[0] + ns[1];
    const float h = 1.0f - std::fabs(x) - std::fabs(y);
    const float sh = -Step(h, 0.0f);
    float grad[3] = {x + (std::floor(x) * 2.0f + 1.0f) * sh, y + (std::floor(y) * 2.0f + 1.0f) * sh, h};
    const float norm = TaylorInvSqrt(grad[0] * grad[0] + grad[1] * grad[1] + grad[2] * grad[2]);
    float d2 = 0.0f, dotGrad = 0.0f;
    for (int k = 0; k < 3; ++k) {
      grad[k] *= norm;
      d2 += corner[c][k] * corner[c][k];
      dotGrad += grad[k] * corner[c][k];
    }
    float m = std::max(0.6f - d2, 0.0f);
    m = m * m;
    sum += m * m * dotGrad;
  }
  return 42.0f * sum;
}

class SimplexNoiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!kyxtest::EnsureGl(&error)) GTEST_SKIP() << "no headless GL context: " << error;
  }
};

TEST_F(SimplexNoiseTest, MatchesTheReferenceAlgorithm) {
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
  ASSERT_EQ(values.size(), expressions.size()) << error;
  float spread = 0.0f;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float expected = SimplexReference(points[i][0], points[i][1], points[i][2]);
    EXPECT_NEAR(values[i][0], expected, 1e-4f) << expressions[i];
    spread = std::max(spread, std::fabs(expected));
  }
  EXPECT_GT(spread, 0.2f) << "the reference points should not all sit near zero";
}

TEST_F(SimplexNoiseTest, FieldIsDeterministicBoundedAndCentred) {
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
  const double deviation = std::sqrt(squares / count - mean * mean);
  EXPECT_LT(std::fabs(mean), 0.05);
  EXPECT_GT(deviation, 0.15);
  EXPECT_LT(low, -0.6f);
  EXPECT_GT(high, 0.6f);
}

}  // namespace
