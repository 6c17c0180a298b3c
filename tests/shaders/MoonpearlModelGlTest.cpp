// The assembled Moonpearl main program against a processor model of the
// effect, every pixel and channel of a small non-square output.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/ShaderAssembly.h"
#include "models/MoonpearlModel.h"
#include "shaders/ShaderResources.h"
#include "tests/shaders/GlProbe.h"
#include "tests/shaders/ModelTextures.h"

namespace {

using model::Grid;
using model::V4;

// The output is 12 x 8 and is passed as the draw size, as the resolution uniform and as the
// model's {kW, kH}, so a swapped x and y in either side fails the test.
constexpr int kW = 12;
constexpr int kH = 8;

// A premultiplied picture with colour and coverage changing everywhere,
// including a transparent texel; it fills 9 x 7 texels of a 10 x 8 texture.
Grid InputPicture() {
  // Only 9 x 7 texels are meant to be read, which is why maxUV below is {0.9, 0.875}, that is 9/10
  // and 7/8.
  Grid g(10, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      // Coverage runs from 0.1 to 1.0 (0.55 ± 0.45), except at (2, 5) where it is 0. Each colour
      // is a times a factor in [0, 1] (blue is 0.2, 0.3 or 0.4), so colour never exceeds coverage.
      const double a = (x == 2 && y == 5) ? 0.0 : 0.55 + 0.45 * std::cos(0.9 * x - 0.6 * y);
      g.at(x, y) = {a * (0.5 + 0.5 * std::sin(0.8 * x + 0.3)), a * (0.5 + 0.45 * std::cos(1.3 * y - 0.2 * x)),
                    a * (0.2 + 0.1 * ((x + y) % 3)), a};
    }
  // Rounding to float here means the double-precision model and the RGBA32F texture start from
  // identical texel values.
  return kyxtest::FloatExact(g);
}

// Mask field with a rounded body so the volume relighting has shape.
Grid MaskField() {
  // A 6 x 4 grid; fieldTexel {1/6, 1/4} below is one texel of it.
  Grid g(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      // Distance from (2.6, 1.7), with y stretched by 1.4 so the body is an ellipse.
      const double r = std::hypot(x - 2.6, 1.4 * (y - 1.7));
      // A logistic falloff that is 0.5 at r = 1.6, about 0.96 at r = 0, and near 0 far out.
      const double body = 1.0 / (1.0 + std::exp(2.0 * (r - 1.6)));
      // Red jumps from at most 0.05 to exactly 1 where body crosses 0.5, which gives the mask a
      // hard edge; alpha runs 0.3 to 0.8 across x.
      g.at(x, y) = {body > 0.5 ? 1.0 : 0.1 * body, 0.9 * body, body, 0.3 + 0.1 * x};
    }
  return kyxtest::FloatExact(g);
}

// Spring displacements from a little under the rest threshold to beyond the
// largest shift, so every part of the generic inertia block acts somewhere.
Grid PhysicsField(double scale) {
  // Red and green are constant. Blue runs from 0.002·scale at x = 0 to 0.035·scale at (3, 0).
  // Alpha is zero on row y = 1 and changes sign across it, for example -0.024·scale at (3, 0).
  Grid g(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      g.at(x, y) = {0.3, -0.2, scale * (0.002 + 0.011 * x * std::cos(1.1 * y)), scale * 0.006 * (y - 1) * (x + 1)};
  return kyxtest::FloatExact(g);
}

// Red rises 0.12 per step of x + y, from 0 at (0, 0) to 0.84 at (4, 3).
Grid RevealField() {
  Grid g(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) g.at(x, y) = {0.12 * (x + y), 0.0, 0.0, 1.0};
  return kyxtest::FloatExact(g);
}

// One configuration; `what` labels every failure message.
struct Case {
  const char* what;
  model::MoonpearlParameters params;
  double displacement;  // scales the spring field
  double time;
};

// Starts from default parameters and writes each listed member through its pointer-to-member; a
// member listed twice keeps its last value.
model::MoonpearlParameters Params(std::initializer_list<std::pair<double model::MoonpearlParameters::*, double>> set) {
  model::MoonpearlParameters p;
  for (const auto& [member, value] : set) p.*member = value;
  return p;
}

using P = model::MoonpearlParameters;

// Default parameters, every slider moved, triple displacement with reveal, and zero inertia with
// full reveal, each at a different time.
const Case kCases[] = {
    {"defaults", P{}, 1.0, 1.7},
    {"every slider away from its default",
     Params({{&P::orbX, 0.38}, {&P::orbY, 0.57}, {&P::radius, 0.41}, {&P::refraction, 0.93}, {&P::liquid, 0.45},
             {&P::speed, 1.3}, {&P::rim, 1.0}, {&P::hue, 0.15}, {&P::outside, 0.6}, {&P::volume3D, 0.8},
             {&P::mix, 0.7}, {&P::inertia, 1.6}}),
     1.0, 2.3},
    {"large displacement and motion reveal",
     Params({{&P::radius, 0.6}, {&P::outside, 0.3}, {&P::inertia, 2.0}, {&P::motionMode, 1.0}, {&P::motion, 0.7}}),
     3.0, 0.4},
    {"Inertia 0, reveal at full strength",
     Params({{&P::radius, 0.35}, {&P::orbX, 0.6}, {&P::inertia, 0.0}, {&P::motionMode, 1.0}, {&P::motion, 1.0}}),
     1.0, 5.0},
};

class MoonpearlModelTest : public ::testing::Test {
 protected:
  // Without a headless context the whole fixture is skipped rather than failed.
  void SetUp() override {
    std::string error;
    if (!kyxtest::EnsureGl(&error)) GTEST_SKIP() << "no headless GL context: " << error;
  }
};

TEST_F(MoonpearlModelTest, EveryPixelMatchesTheModel) {
  kyx::AssemblyFlags flags;
  // Flags are chosen the same way as for the real effect. motionReveal is forced on so the
  // revealField sampler is declared.
  flags.genericInertia = kyx::WantsGenericInertia(kyx::ShaderSource("moonpearl.glsl"));
  flags.motionReveal = true;
  // The header goes first; the assembled main text opens with its define block and holds no
  // #version of its own.
  const std::string fragment = std::string(kyx::ShaderSource("sdk_fragment_header.glsl")) +
                               kyxtest::ParameterDeclarations() +
                               kyx::AssembleMainText(kyx::ShaderSource("moonpearl.glsl"), flags);
  kyxtest::GlProgram program(kyx::ShaderSource("sdk_effect_vertex.glsl"), fragment);
  ASSERT_TRUE(program.ok()) << program.log();
  // Sampler units are assigned before the binds below put textures on units 0, 1, 6 and 5.
  kyxtest::AssignMainSamplerUnits(program);

  const Grid input = InputPicture(), mask = MaskField(), reveal = RevealField();
  const kyxtest::GlTexture inputTexture = kyxtest::TextureOf(input), maskTexture = kyxtest::TextureOf(mask),
                           revealTexture = kyxtest::TextureOf(reveal);
  inputTexture.Bind(program, "inputTexture", 0);
  maskTexture.Bind(program, "maskField", 1);
  revealTexture.Bind(program, "revealField", 6);

  for (const Case& c : kCases) {
    // The spring field is rebuilt per case because displacement scales its blue and alpha
    // channels.
    const Grid phys = PhysicsField(c.displacement);
    const kyxtest::GlTexture physTexture = kyxtest::TextureOf(phys);
    physTexture.Bind(program, "physField", 5);

    model::MoonpearlScene scene;
    // The positional order must match the model's library struct. maxUV and fieldTexel here are
    // the same values sent as uniforms below.
    scene.library = {&input, {0.9, 0.875}, &mask, {1.0 / 6, 1.0 / 4}, &phys, {kW, kH}, c.time};
    scene.reveal = &reveal;
    scene.params = c.params;
    const P& p = c.params;
    // Each parameter goes to its uniform by name; fxInertiaPre is held at 0 in every case.
    const std::pair<const char*, double> uniforms[] = {
        {"Orb_X", p.orbX},       {"Orb_Y", p.orbY},     {"Radius", p.radius},     {"Refraction", p.refraction},
        {"Liquid", p.liquid},    {"Speed", p.speed},    {"Rim", p.rim},           {"Hue", p.hue},
        {"Outside", p.outside},  {"Volume_3D", p.volume3D}, {"Mix", p.mix},       {"Inertia", p.inertia},
        {"Motion_Mode", p.motionMode}, {"Motion", p.motion}, {"time", c.time}, {"fxInertiaPre", 0.0}};
    for (const auto& [name, value] : uniforms) program.SetFloat(name, float(value));
    program.SetVec2("maxUV", float(scene.library.maxUV.x), float(scene.library.maxUV.y));
    program.SetVec2("fieldTexel", float(scene.library.fieldTexel.x), float(scene.library.fieldTexel.y));
    program.SetVec2("resolution", kW, kH);

    // One draw per case; every pixel is then compared with the model evaluated at the same integer
    // x and y.
    const kyxtest::FloatImage image = kyxtest::Draw(program, kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const V4 expected = model::MoonpearlPixel(scene, x, y);
        const auto actual = image.At(x, y);
        // Single-precision noise, powers and texture filtering in the program.
        for (int k = 0; k < 4; ++k)
          EXPECT_NEAR(actual[k], expected[k], 2e-4) << c.what << ", pixel " << x << "," << y << " channel " << k;
      }
  }
}

}  // namespace
