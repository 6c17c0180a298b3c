// Library hashes, noises and relighting functions evaluated by the driver and
// compared with processor models written from their descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "models/LibraryModel.h"
#include "tests/shaders/GlProbe.h"
#include "tests/shaders/ModelTextures.h"

namespace {

using model::Grid;
using model::V2;
using model::V3;
using model::V4;

class LibraryModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!kyxtest::EnsureGl(&error)) GTEST_SKIP() << "no headless GL context: " << error;
  }
};

// A GLSL float literal that reads back as exactly `v`.
std::string Literal(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", float(v));
  std::string s(text);
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}
std::string Vec2(V2 v) { return "vec2( " + Literal(v.x) + ", " + Literal(v.y) + " )"; }
std::string Vec3(V3 v) { return "vec3( " + Literal(v.x) + ", " + Literal(v.y) + ", " + Literal(v.z) + " )"; }

struct Expectation {
  std::string expression;
  float expected[4];
  float tolerance;
};

void ExpectModel(const std::vector<Expectation>& rows, const std::function<void(kyxtest::GlProgram&)>& prepare = {}) {
  std::vector<std::string> expressions;
  for (const Expectation& row : rows) expressions.push_back(row.expression);
  std::string error;
  const auto values = kyxtest::EvaluateVec4(expressions, &error, "uniform float probeZero;\n", prepare);
  ASSERT_EQ(values.size(), rows.size()) << error;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(values[i][k], rows[i].expected[k], rows[i].tolerance) << rows[i].expression << " component " << k;
}

// As ExpectModel, with the scene's pictures and sizes bound as the library's
// textures and uniforms.
void ExpectModelOver(const model::LibraryScene& scene, const std::vector<Expectation>& rows) {
  const kyxtest::GlTexture maskTexture = kyxtest::TextureOf(*scene.mask),
                           inputTexture = kyxtest::TextureOf(*scene.input), physTexture = kyxtest::TextureOf(*scene.phys);
  ExpectModel(rows, [&](kyxtest::GlProgram& p) {
    maskTexture.Bind(p, "maskField", 1);
    inputTexture.Bind(p, "inputTexture", 0);
    physTexture.Bind(p, "physField", 5);
    p.SetVec2("fieldTexel", float(scene.fieldTexel.x), float(scene.fieldTexel.y));
    p.SetVec2("resolution", float(scene.resolution.x), float(scene.resolution.y));
    p.SetFloat("time", float(scene.time));
  });
}

// The last fract() of a hash takes a product of up to about 2 x 10^4, where
// floats lie 1/512 apart, and driver and processor may round a few of the
// steps before it differently. A changed constant or component order moves a
// hash by a large part of its range.
constexpr float kHashTolerance = 1.0f / 64.0f;

TEST_F(LibraryModelTest, HashesAndNoisesMatchTheModel) {
  const V2 points[] = {{0.37, 1.9}, {-12.25, 7.5}, {123.4, -56.7}, {3.0, 4.0}, {-0.81, -2.33}, {17.6, 0.05}};
  std::vector<Expectation> rows;
  for (const V2& p : points) {
    const std::string at = "( " + Vec2(p) + " + probeZero )";
    const float px = float(p.x), py = float(p.y);
    float h2[2], h3[3];
    model::Hash22(px, py, h2);
    model::Hash32(px, py, h3);
    rows.push_back({"vec4( hash11( " + at + ".x ), hash21( " + at + " ), hash22( " + at + " ) )",
                    {model::Hash11(px), model::Hash21(px, py), h2[0], h2[1]}, kHashTolerance});
    rows.push_back({"vec4( hash32( " + at + " ), hash11( " + at + ".y ) )", {h3[0], h3[1], h3[2], model::Hash11(py)},
                    kHashTolerance});
    // Value noise blends hashes of lattice points, so it carries the hashes' precision.
    rows.push_back({"vec4( vnoise( " + at + " ), fbm2( " + at + " ), vnoise( " + at + ".yx * 3.7 ), fbm2( " + at +
                        " * 0.21 ) )",
                    {model::ValueNoise(px, py), model::Fbm2(px, py), model::ValueNoise(py * 3.7f, px * 3.7f),
                     model::Fbm2(px * 0.21f, py * 0.21f)},
                    kHashTolerance});
    // Simplex noise has no hash: single-precision arithmetic over four octaves.
    rows.push_back({"vec4( fbm3( vec3( " + at + ", 0.7 ) ), fbm3( vec3( " + at + ".yx * 0.3, -1.9 ) ), 0.0, 0.0 )",
                    {model::Fbm3(px, py, 0.7f), model::Fbm3(float(py * 0.3), float(px * 0.3), -1.9f), 0.0f, 0.0f},
                    2e-4f});
  }
  ExpectModel(rows);
}

// A rounded body in the mask field, with luminance detail inside it.
Grid BodyField() {
  Grid g(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const double r = std::hypot(x - 3.4, 1.3 * (y - 2.6));
      const double large = 1.0 / (1.0 + std::exp(1.4 * (r - 2.4)));
      const double small = 1.0 / (1.0 + std::exp(2.5 * (r - 2.2)));
      g.at(x, y) = {small > 0.5 ? 1.0 : 0.15 * small, small, large, 0.4 + 0.3 * std::sin(1.7 * x + 0.6 * y)};
    }
  return kyxtest::FloatExact(g);
}

Grid Picture() {
  Grid g(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const double a = x == 6 ? 0.0 : 0.3 + 0.7 * ((x * 3 + y) % 5) / 4.0;
      g.at(x, y) = {a * (0.2 + 0.1 * x), a * (0.9 - 0.1 * y), a * 0.5, a};
    }
  return kyxtest::FloatExact(g);
}

Grid Velocities() {
  Grid g(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) g.at(x, y) = {0.4 * (x - 1) + 0.1, -0.3 * (y - 1), 0.0, 0.0};
  return kyxtest::FloatExact(g);
}

TEST_F(LibraryModelTest, FieldFunctionsMatchTheModel) {
  const Grid mask = BodyField(), input = Picture(), phys = Velocities();
  model::LibraryScene scene{&input, {1, 1}, &mask, {1.0 / 8, 1.0 / 6}, &phys, {96, 64}, 3.7};
  const V3 col{0.7, 0.35, 0.2};
  struct Tube {
    double width, gloss, inset, lumpy;
    V3 c0, c1, hi;
  };
  const Tube tubes[] = {{0.6, 0.9, 0.35, 0.55, {0.1, 0.2, 0.3}, {0.8, 0.6, 0.4}, {1, 1, 1}},
                        {1.0, 0.2, -0.6, 1.0, {0.3, 0.1, 0.1}, {0.9, 0.9, 0.5}, {0.8, 0.9, 1.0}}};
  struct Relight {
    V4 fx;
    double relief, edge, shadow;
  };
  const Relight relights[] = {{{0.42, 0.21, 0.07, 0.7}, 0.9, 0.6, 0.7}, {{0.05, 0.1, 0.12, 0.2}, 0.45, 1.0, 1.0}};

  std::vector<Expectation> rows;
  // Single-precision lighting with powers up to 110, plus how far the tube's
  // lumps move the result when fbm2 is off by its own tolerance.
  const auto tolerance = [](auto evaluate) {
    const V4 centre = evaluate(0.0), up = evaluate(kHashTolerance), down = evaluate(-kHashTolerance);
    float t = 0.0f;
    for (int k = 0; k < 4; ++k) t = std::max({t, float(std::abs(up[k] - centre[k])), float(std::abs(down[k] - centre[k]))});
    return 2e-4f + t;
  };
  constexpr float kTolerance = 2e-4f;
  // A diagonal through the body, and two points where the clear coat shines.
  std::vector<V2> positions = {{0.4625, 0.5625}, {0.4875, 0.5375}};
  for (int i = 0; i < 9; ++i) positions.push_back({0.08 + 0.105 * i, 0.18 + 0.07 * i});
  for (const V2& uv : positions) {
    const std::string at = "( " + Vec2(uv) + " + probeZero )";
    for (int pair = 0; pair < 2; ++pair) {
      const V2 a = model::FieldGrad(scene, uv, 2 * pair), b = model::FieldGrad(scene, uv, 2 * pair + 1);
      // Gradients are differences of texels divided by 3 field texels.
      rows.push_back({"vec4( fieldGrad( " + at + ", " + std::to_string(2 * pair) + " ), fieldGrad( " + at + ", " +
                          std::to_string(2 * pair + 1) + " ) )",
                      {float(a.x), float(a.y), float(b.x), float(b.y)}, 1e-3f});
    }
    for (double amt : {0.35, 1.0}) {
      const V3 v = model::Vol3D(scene, col, uv, amt);
      rows.push_back({"vec4( vol3D( " + Vec3(col) + ", " + at + ", " + Literal(amt) + " ), 1.0 )",
                      {float(v.x), float(v.y), float(v.z), 1.0f}, kTolerance});
    }
    for (const Tube& t : tubes) {
      const auto tube = [&](double shift) {
        return model::RimTube3(scene, uv, t.width, t.c0, t.c1, t.hi, t.gloss, t.inset, t.lumpy, shift);
      };
      const V4 v = tube(0.0);
      rows.push_back({"rimTube3( " + at + ", " + Literal(t.width) + ", " + Vec3(t.c0) + ", " + Vec3(t.c1) + ", " +
                          Vec3(t.hi) + ", " + Literal(t.gloss) + ", " + Literal(t.inset) + ", " + Literal(t.lumpy) +
                          " )",
                      {float(v.r), float(v.g), float(v.b), float(v.a)}, tolerance(tube)});
    }
    for (const Relight& r : relights) {
      const auto relit = [&](double shift) {
        return model::Make3DPM(scene, r.fx, uv, r.relief, r.edge, r.shadow, shift);
      };
      const V4 v = relit(0.0);
      rows.push_back({"make3DPM( vec4( " + Vec3(r.fx.rgb()) + ", " + Literal(r.fx.a) + " ), " + at + ", " +
                          Literal(r.relief) + ", " + Literal(r.edge) + ", " + Literal(r.shadow) + " )",
                      {float(v.r), float(v.g), float(v.b), float(v.a)}, tolerance(relit)});
    }
  }
  ExpectModelOver(scene, rows);
}

// Blocks six texels wide, each even along y, so that every look-up around a
// block's centre stays inside it: three depths of the rim tube's band; a
// falling luminance ramp with its person coverage either side of the cut-off
// for luminance relief; then the middle of the relighting's own tube, flat
// in blocks 5 to 7 and in 8 and 9 rising to the right by 2e-3 and 7e-4 per
// picture width, either side of the least slope that moves the tube's tint
// look-up inwards.
constexpr int kGateBlocks = 10;
constexpr double kGateSlopes[] = {2e-3, 7e-4};

Grid GateBlocks() {
  const double rimB[] = {0.5 + 0.12 * 0.995, 0.5 + 0.12 * 0.86, 0.5 + 0.12 * 0.84};
  Grid g(6 * kGateBlocks, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6 * kGateBlocks; ++x) {
      const int block = x / 6, i = x % 6;
      if (block < 3)
        g.at(x, y) = {1.0, rimB[block], rimB[block], 0.5};
      else if (block < 5)
        g.at(x, y) = {block == 3 ? 0.19 : 0.21, 0.5, 0.3, 0.8 - 0.1 * i};
      else if (block < 8)
        g.at(x, y) = {1.0, 0.57, 0.57, 0.5};
      else
        g.at(x, y) = {1.0, 0.57, 0.57 + kGateSlopes[block - 8] * (i - 2.5) / (6.0 * kGateBlocks), 0.5};
    }
  return kyxtest::FloatExact(g);
}

// The picture under the blocks: an even colour; under blocks 6 and 7 a red
// whose alpha is 0.002 and 0.0005, either side of the least the tube takes
// a colour from; under 8 and 9 red rising steeply to the right.
Grid GatePicture() {
  Grid g(6 * kGateBlocks, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6 * kGateBlocks; ++x) {
      const int block = x / 6, i = x % 6;
      const double a = block == 6 ? 0.002 : block == 7 ? 0.0005 : 0.8;
      const V3 c = block == 6 || block == 7 ? V3{0.9, 0.1, 0.1}
                   : block >= 8             ? V3{0.1 + 0.15 * i, 0.4, 0.5}
                                            : V3{0.3, 0.6, 0.9};
      g.at(x, y) = {c.x * a, c.y * a, c.z * a, a};
    }
  return kyxtest::FloatExact(g);
}

TEST_F(LibraryModelTest, RelightingGatesEitherSideOfTheirCutOffs) {
  const Grid mask = GateBlocks(), input = GatePicture(), phys(1, 1);
  model::LibraryScene scene{&input, {1, 1}, &mask, {1.0 / (6 * kGateBlocks), 1.0 / 4}, &phys, {96, 64}, 3.7};
  const auto centre = [](int block) { return V2{(6 * block + 3) / (6.0 * kGateBlocks), 0.5}; };
  const auto at = [&](int block) { return "( " + Vec2(centre(block)) + " + probeZero )"; };
  const V3 c0{0.2, 0.3, 0.6}, c1{0.9, 0.7, 0.3}, hi{1, 1, 1}, col{0.8, 0.5, 0.2};
  std::vector<Expectation> rows;

  // Rim tube without lumps, its band depth 0.005 (just inside the band),
  // then 0.14 and 0.16, either side of where its coverage reaches one.
  for (int block = 0; block < 3; ++block) {
    const V4 v = model::RimTube3(scene, centre(block), 0.5, c0, c1, hi, 0.5, 0.0, 0.0);
    rows.push_back({"rimTube3( " + at(block) + ", 0.5, " + Vec3(c0) + ", " + Vec3(c1) + ", " + Vec3(hi) +
                        ", 0.5, 0.0, 0.0 )",
                    {float(v.r), float(v.g), float(v.b), float(v.a)}, 2e-4f});
  }

  // Relighting with neither rim nor shadow, so the result is the lit body
  // alone and its error scales with alpha.
  struct Relit {
    int block;
    V4 fx;
    double relief;
  };
  const Relit relits[] = {
      {3, {0.63, 0.14, 0.42, 0.7}, 1.0},                   // coverage 0.19: no luminance relief
      {4, {0.63, 0.14, 0.42, 0.7}, 1.0},                   // coverage 0.21: luminance relief
      {4, {0.7 * 0.0012, 0.7 * 0.0003, 0.0, 0.7}, 1.0},    // darkest colour whose hue still tints
      {4, {0.7 * 0.0008, 0.7 * 0.0002, 0.0, 0.7}, 1.0},    // just too dark: a white sheen
      {4, {2e-4 * 0.9, 2e-4 * 0.2, 2e-4 * 0.6, 2e-4}, 0.3},  // faint but coloured
      {4, {5e-5 * 0.9, 5e-5 * 0.2, 5e-5 * 0.6, 5e-5}, 0.3},  // too faint to divide by
  };
  for (const Relit& r : relits) {
    const V4 v = model::Make3DPM(scene, r.fx, centre(r.block), r.relief, 0.0, 0.0);
    rows.push_back({"make3DPM( vec4( " + Vec3(r.fx.rgb()) + ", " + Literal(r.fx.a) + " ), " + at(r.block) + ", " +
                        Literal(r.relief) + ", 0.0, 0.0 )",
                    {float(v.r), float(v.g), float(v.b), float(v.a)}, float(1e-7 + 2e-4 * r.fx.a)});
  }

  // The tube fully covers the body in its middle; its colour comes from the
  // effect above an alpha of a quarter and from the picture below it (block
  // 5); from a faint picture or a default grey (6, 7); from the picture
  // just inside the outline or right under the point (8, 9).
  struct Tinted {
    int block;
    double alpha;
  };
  const Tinted tinted[] = {{5, 0.24}, {5, 0.26}, {6, 0.2}, {7, 0.2}, {8, 0.2}, {9, 0.2}};
  for (const Tinted& r : tinted) {
    const V4 fx{0.9 * r.alpha, 0.2 * r.alpha, 0.6 * r.alpha, r.alpha};
    const auto relit = [&](double shift) {
      return model::Make3DPM(scene, fx, centre(r.block), 0.6, 0.8, 0.0, shift);
    };
    const V4 v = relit(0.0);
    float t = 0.0f;
    for (double shift : {kHashTolerance, -kHashTolerance})
      for (int k = 0; k < 4; ++k) t = std::max(t, float(std::abs(relit(shift)[k] - v[k])));
    rows.push_back({"make3DPM( vec4( " + Vec3(fx.rgb()) + ", " + Literal(r.alpha) + " ), " + at(r.block) +
                        ", 0.6, 0.8, 0.0 )",
                    {float(v.r), float(v.g), float(v.b), float(v.a)}, 2e-4f + t});
  }

  // Relief amounts either side of the least that lights at all: the change
  // from the plain colour, and its error, scale with the amount.
  for (double amt : {0.002, 0.0005}) {
    const V3 v = model::Vol3D(scene, col, centre(4), amt);
    rows.push_back({"vec4( vol3D( " + Vec3(col) + ", " + at(4) + ", " + Literal(amt) + " ), 1.0 )",
                    {float(v.x), float(v.y), float(v.z), 1.0f}, float(1e-6 + 2e-4 * amt)});
  }
  // Premultiplied relief either side of the least alpha it divides by.
  for (double a : {2e-4, 5e-5}) {
    const V4 pm{0.9 * a, 0.2 * a, 0.6 * a, a};
    const V4 v = model::Vol3DPM(scene, pm, centre(4), 0.5);
    rows.push_back({"vol3DPM( vec4( " + Vec3(pm.rgb()) + ", " + Literal(a) + " ), " + at(4) + ", 0.5 )",
                    {float(v.r), float(v.g), float(v.b), float(v.a)}, float(1e-7 + 2e-4 * a)});
  }

  ExpectModelOver(scene, rows);
}

}  // namespace
