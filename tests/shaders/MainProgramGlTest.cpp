// Whole assembled programs, compiled and drawn the way the host layer does.
#include "core/ShaderAssembly.h"
#include "models/LibraryModel.h"
#include "models/MoonpearlModel.h"
#include "shaders/ShaderResources.h"
#include "tests/shaders/GlProbe.h"
#include "tests/shaders/ModelTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using kyxtest::Draw;
using kyxtest::FloatImage;
using kyxtest::GlProgram;
using kyxtest::GlTexture;

// Fixture for whole assembled programs: every test skips, with the driver's reason, when no
// headless GL context can be made, and Compile builds fragments in the same order the host layer
// does.
class MainProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!kyxtest::EnsureGl(&error)) GTEST_SKIP() << "no headless GL context: " << error;
  }

  // The fragment text is the SDK header, then one float uniform per plugin parameter plus each
  // name in extraParameters, then the given text, linked with the effect vertex program. A failed
  // compile still returns a program, so callers must check ok() and read log().
  static std::unique_ptr<GlProgram> Compile(const std::string& text,
                                            const std::vector<std::string>& extraParameters = {}) {
    const std::string fragment = std::string(kyx::ShaderSource("sdk_fragment_header.glsl")) +
                                 kyxtest::ParameterDeclarations(extraParameters) + text;
    return std::make_unique<GlProgram>(kyx::ShaderSource("sdk_effect_vertex.glsl"), fragment);
  }

  // Generic inertia is switched on only if WantsGenericInertia finds a need for it in the
  // moonpearl source. The motion reveal is always on, and every other flag keeps its default.
  static kyx::AssemblyFlags MoonpearlFlags() {
    kyx::AssemblyFlags flags;
    flags.genericInertia = kyx::WantsGenericInertia(kyx::ShaderSource("moonpearl.glsl"));
    flags.motionReveal = true;
    return flags;
  }
};

using kyxtest::AssignMainSamplerUnits;

// Repeats one RGBA value texels times, giving texels*4 floats in the layout GlTexture expects. For
// example, Filled(4, ...) gives the 16 floats of a 2x2 texture.
std::vector<float> Filled(int texels, float r, float g, float b, float a) {
  std::vector<float> data;
  for (int i = 0; i < texels; ++i) data.insert(data.end(), {r, g, b, a});
  return data;
}

// The moonpearl effect, assembled with the flags the host would use for it, must link; on failure
// the driver's log is printed.
TEST_F(MainProgramTest, MoonpearlMainProgramLinks) {
  auto program = Compile(kyx::AssembleMainText(kyx::ShaderSource("moonpearl.glsl"), MoonpearlFlags()));
  EXPECT_TRUE(program->ok()) << program->log();
}

// Every template block must compile when its define is on, and reference
// nothing it does not need when off. Each program declares only the
// parameters the framework gives a plain effect assembled with those flags:
// the motion group only with the reveal, Studio_3D only with make-3D.
TEST_F(MainProgramTest, EveryTemplateBlockCompiles) {
  // These names are declared only when the motion reveal is on, matching the 'motion reveal' and
  // 'all on' cases below.
  const std::vector<std::string> motionGroup = {"Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay"};
  const std::vector<std::string> common = {"Debris",   "Collide",     "Ground",   "Material",     "Edge_Smooth",
                                           "Inertia",  "Scope",       "Mask_Source", "Luma_Key", "Render_Scale",
                                           "Matte"};
  // Concatenates the lists in order without removing duplicates. The lists used here share no
  // names, so each uniform is declared once.
  const auto join = [](std::initializer_list<std::vector<std::string>> lists) {
    std::vector<std::string> names;
    for (const auto& list : lists) names.insert(names.end(), list.begin(), list.end());
    return names;
  };
  struct Case {
    const char* what;
    kyx::AssemblyFlags flags;
    std::vector<std::string> parameters;
  };
  // The flag initialisers are positional; by the case names they are generic inertia, make 3D,
  // motion reveal and brand, in that order.
  const Case cases[] = {
      {"all off", {false, false, false, false}, common},
      {"generic inertia", {true, false, false, false}, common},
      {"make 3D", {false, true, false, false}, join({{"Studio_3D"}, common})},
      {"motion reveal", {false, false, true, false}, join({motionGroup, common})},
      {"brand", {false, false, false, true}, common},
      {"all on", {true, true, true, true}, join({motionGroup, {"Studio_3D"}, common})},
  };
  // A minimal effect that still calls safePM and srcPM, so each block is compiled next to real
  // library calls.
  const std::string effect = "void main() { fragColor = safePM( srcPM( i_uv / maxUV ) ); }\n";
  for (const Case& c : cases) {
    std::string declarations;
    // The declarations are built by hand instead of with ParameterDeclarations, so that only the
    // listed parameters exist. A block that uses an undeclared parameter while its define is off
    // then fails to compile.
    for (const std::string& name : c.parameters) declarations += "uniform float " + name + ";\n";
    const std::string fragment = std::string(kyx::ShaderSource("sdk_fragment_header.glsl")) + declarations +
                                 kyx::AssembleMainText(effect, c.flags);
    GlProgram program(kyx::ShaderSource("sdk_effect_vertex.glsl"), fragment);
    EXPECT_TRUE(program.ok()) << c.what << "\n" << program.log();
  }
}

// Only a main written exactly as 'void main()' is recognised by the assembly. With a blank inside
// the parentheses, the assembled text does not compile, and the driver must say why.
TEST_F(MainProgramTest, MainWrittenWithABlankIsNotRecognisedAndFailsToCompile) {
  auto exact = Compile(kyx::AssembleMainText("void main() { fragColor = vec4( 1.0 ); }\n", {}));
  EXPECT_TRUE(exact->ok()) << exact->log();
  auto spaced = Compile(kyx::AssembleMainText("void main( ) { fragColor = vec4( 1.0 ); }\n", {}));
  EXPECT_FALSE(spaced->ok());
  EXPECT_FALSE(spaced->log().empty());
}

// The pre and state programs call fxPre and fxState, so they compile only when the effect itself
// defines both functions.
TEST_F(MainProgramTest, MemoryProgramsCompileWhenTheEffectDefinesTheirFunctions) {
  const std::string withBoth =
      "vec4 fxPre( vec2 p ) { return vec4( p, i_uv ); }\n"
      "vec4 fxState( vec2 p ) { return stateAt( p ) * 0.9; }\n"
      "void main() { fragColor = srcPM( i_uv / maxUV ); }\n";
  const std::string withNeither = "void main() { fragColor = srcPM( i_uv / maxUV ); }\n";
  auto pre = Compile(kyx::AssemblePreText(withBoth));
  auto state = Compile(kyx::AssembleStateText(withBoth));
  EXPECT_TRUE(pre->ok()) << pre->log();
  EXPECT_TRUE(state->ok()) << state->log();
  EXPECT_FALSE(Compile(kyx::AssemblePreText(withNeither))->ok());
  EXPECT_FALSE(Compile(kyx::AssembleStateText(withNeither))->ok());
}

// Fixture whose effect writes its own read position i_uv / maxUV into red and green. Any shift a
// template block applies to where the effect reads therefore shows up directly in those two
// channels, while blue stays 0.25 and alpha 1.
class TemplateBlocksTest : public MainProgramTest {
 protected:
  static constexpr int kSize = 8;

  void SetUp() override {
    MainProgramTest::SetUp();
    // GTEST_SKIP in the base SetUp returns only from that function, so without this check the
    // program would be compiled with no GL context.
    if (IsSkipped()) return;
    kyx::AssemblyFlags flags;
    flags.genericInertia = true;
    flags.motionReveal = true;
    // The effect shows where it was asked to read its input.
    program_ = Compile(kyx::AssembleMainText(
        "void main() { fragColor = vec4( i_uv / maxUV, 0.25, 1.0 ); }\n", flags));
    ASSERT_TRUE(program_->ok()) << program_->log();
    // The samplers are pointed at their pipeline units before any test binds textures to those
    // units.
    AssignMainSamplerUnits(*program_);
    // With maxUV at (1, 1), red and green equal the plain uv of the pixel centre, e.g. 0.0625 for
    // pixel 0 of 8.
    program_->SetVec2("maxUV", 1.0f, 1.0f);
    program_->SetVec2("resolution", kSize, kSize);
  }

  FloatImage Run() { return Draw(*program_, kSize, kSize); }

  std::unique_ptr<GlProgram> program_;
};

// Studio 3D relights the effect's result from the person mask with relief,
// edge and shadow in proportion to Studio_3D, from just above 0.001 on.
TEST_F(MainProgramTest, Studio3DRelightsTheResultAboveTheLeastStrength) {
  // Only make-3D is on, so Studio_3D is the one extra parameter declared beyond the plugin's own.
  kyx::AssemblyFlags flags;
  flags.make3D = true;
  const auto program = Compile(
      kyx::AssembleMainText("void main() { fragColor = vec4( 0.54, 0.12, 0.36, 0.6 ); }\n", flags), {"Studio_3D"});
  ASSERT_TRUE(program->ok()) << program->log();
  AssignMainSamplerUnits(*program);
  constexpr int kW = 8, kH = 6;
  // A rounded body whose outline band crosses the picture, with luminance detail.
  model::Grid mask(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const double r = std::hypot(x - 3.4, 1.3 * (y - 2.6));
      const double large = 1.0 / (1.0 + std::exp(1.4 * (r - 2.4)));
      mask.at(x, y) = {large > 0.5 ? 1.0 : 0.1, large, large, 0.4 + 0.3 * std::sin(1.7 * x + 0.6 * y)};
    }
  // The model then reads the same grid the texture is made from.
  mask = kyxtest::FloatExact(mask);
  model::Grid input(4, 4, {0.2, 0.3, 0.1, 0.5});
  const model::Grid phys(1, 1);
  // The scene must mirror the uniforms set below: fieldTexel 1/8 by 1/6, resolution 8x6 and time
  // 1.3. Any mismatch makes model and driver disagree.
  const model::LibraryScene scene{&input, {1, 1}, &mask, {1.0 / 8, 1.0 / 6}, &phys, {double(kW), double(kH)}, 1.3};
  const kyxtest::GlTexture maskTexture = kyxtest::TextureOf(mask), inputTexture = kyxtest::TextureOf(input),
                           physTexture = kyxtest::TextureOf(phys);
  maskTexture.Bind(*program, "maskField", 1);
  inputTexture.Bind(*program, "inputTexture", 0);
  physTexture.Bind(*program, "physField", 5);
  program->SetVec2("maxUV", 1.0f, 1.0f);
  program->SetVec2("fieldTexel", 1.0f / 8, 1.0f / 6);
  program->SetVec2("resolution", kW, kH);
  program->SetFloat("time", 1.3f);
  const model::V4 fx{0.54, 0.12, 0.36, 0.6};
  // The rim's lumps come from value noise that driver and model may round
  // apart by up to 1/64; the rest is single-precision lighting.
  constexpr double kNoise = 1.0 / 64.0;
  // The strength 0.0005 lies below the 0.001 threshold, 0.002 lies just above it, and 1.0 is full
  // relighting.
  for (double strength : {0.0005, 0.002, 1.0}) {
    program->SetFloat("Studio_3D", float(strength));
    const FloatImage image = Draw(*program, kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const model::V2 uv{(x + 0.5) / kW, (y + 0.5) / kH};
        // At or below 0.001, the model expects the effect's colour unchanged. Above it, relief,
        // edge and shadow are 0.9, 0.6 and 0.7 times the strength. The shift argument moves the
        // model's noise by the given amount.
        const auto relit = [&](double shift) {
          return strength > 0.001
                     ? model::Make3DPM(scene, fx, uv, 0.9 * strength, 0.6 * strength, 0.7 * strength, shift)
                     : fx;
        };
        // The model is evaluated with its noise moved by plus and minus 1/64. The largest change
        // this causes widens the tolerance of each component.
        const model::V4 e = relit(0.0), up = relit(kNoise), down = relit(-kNoise);
        const auto px = image.At(x, y);
        for (int k = 0; k < 4; ++k) {
          // Untouched, the effect's constant comes through as written.
          const double tolerance = strength > 0.001
                                       ? 2e-4 + std::max(std::abs(up[k] - e[k]), std::abs(down[k] - e[k]))
                                       : 1e-6;
          EXPECT_NEAR(px[k], e[k], tolerance) << "Studio_3D " << strength << " at " << x << "," << y << " " << k;
        }
      }
  }
}

TEST_F(TemplateBlocksTest, GenericInertiaShiftsTheEffectAgainstTheDisplacement) {
  struct Case {
    const char* what;
    float inertia;
    float dx, dy;          // spring displacement in the physics field
    float pre;             // fxInertiaPre
    float fx, fy;          // low-passed displacement in the inertia field
    float shiftX, shiftY;  // expected shift of the effect's read position
  };
  // Worked examples: Inertia 2 with dx 0.05 is limited to 0.02*2 = 0.04. Inertia 0.005 with dx
  // 0.02 is limited to 1e-4. With fxInertiaPre 1, the field values 0.003 and -0.004 times Inertia
  // 1.5 give 0.0045 and -0.006.
  const Case cases[] = {
      {"plain shift", 1.0f, 0.01f, 0.0f, 0.0f, 0, 0, 0.01f, 0.0f},
      {"shift limited to 0.02 x Inertia", 2.0f, 0.05f, 0.0f, 0.0f, 0, 0, 0.04f, 0.0f},
      {"exactly 0.02 is kept", 1.0f, -0.012f, 0.016f, 0.0f, 0, 0, -0.012f, 0.016f},
      {"a body at rest does not jitter", 1.0f, 0.001f, 0.001f, 0.0f, 0, 0, 0.0f, 0.0f},
      {"Inertia 0 does nothing", 0.0f, 0.01f, 0.0f, 0.0f, 0, 0, 0.0f, 0.0f},
      {"the least Inertia still shifts", 0.005f, 0.02f, 0.0f, 0.0f, 0, 0, 1e-4f, 0.0f},
      {"precomputed field replaces the in-place low-pass", 1.5f, 0.05f, 0.05f, 1.0f, 0.003f, -0.004f,
       0.0045f, -0.006f},
  };
  // A reveal field with no trail, together with Motion_Mode 0 below, keeps the reveal block from
  // changing the result, so only inertia acts.
  GlTexture reveal(1, 1, Filled(1, 0, 0, 0, 1), false);
  GlTexture input(1, 1, Filled(1, 0.5f, 0.5f, 0.5f, 1), false);
  reveal.Bind(*program_, "revealField", 6);
  input.Bind(*program_, "inputTexture", 0);
  program_->SetFloat("Motion_Mode", 0.0f);
  for (const Case& c : cases) {
    // The displacement sits in blue and alpha, and red and green carry other values. The field is
    // uniform, so any low-pass over it returns the displacement itself.
    GlTexture phys(4, 4, Filled(16, 0.3f, -0.2f, c.dx, c.dy), true);
    GlTexture inertia(2, 2, Filled(4, c.fx, c.fy, 0.0f, 1.0f), true);
    phys.Bind(*program_, "physField", 5);
    inertia.Bind(*program_, "inertiaField", 15);
    program_->SetFloat("Inertia", c.inertia);
    program_->SetFloat("fxInertiaPre", c.pre);
    const FloatImage image = Run();
    // Samples the pixels at x and y = 1, 4 and 7, spread over the picture.
    for (int y = 1; y < kSize; y += 3) {
      for (int x = 1; x < kSize; x += 3) {
        const auto px = image.At(x, y);
        // The expected read position is the pixel centre minus the shift. For example, for 'plain
        // shift' at x = 1 it is 0.1875 - 0.01 = 0.1775.
        EXPECT_NEAR(px[0], (x + 0.5f) / kSize - c.shiftX, 1e-5f) << c.what << " at " << x << "," << y;
        EXPECT_NEAR(px[1], (y + 0.5f) / kSize - c.shiftY, 1e-5f) << c.what << " at " << x << "," << y;
      }
    }
  }
}

// The in-place low-pass against the model, over a displacement field that
// changes within the disc of taps, on a picture twice as wide as high.
TEST_F(TemplateBlocksTest, GenericInertiaLowPassMatchesTheModel) {
  model::Grid phys(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      phys.at(x, y) = {0.0, 0.0, 0.03 * std::sin(2.1 * x + 0.7 * y), 0.02 * std::cos(1.3 * x - 1.9 * y)};
  phys = kyxtest::FloatExact(phys);
  const model::Grid none(1, 1);
  const GlTexture physTexture = kyxtest::TextureOf(phys);
  GlTexture reveal(1, 1, Filled(1, 0, 0, 0, 1), false);
  physTexture.Bind(*program_, "physField", 5);
  reveal.Bind(*program_, "revealField", 6);
  program_->SetFloat("Motion_Mode", 0.0f);
  program_->SetFloat("fxInertiaPre", 0.0f);
  // The resolution is set to 16x8 while the target stays 8x8. This makes the low-pass act on a
  // picture twice as wide as high, as in the model's scene.
  program_->SetVec2("resolution", 2.0f * kSize, kSize);
  // The input and mask are 1x1 placeholders, because GenericInertiaShift here reads only the
  // physics field, whose 32x32 size gives fieldTexel 1/32.
  const model::LibraryScene scene{&none, {1, 1}, &none, {1.0 / 32, 1.0 / 32}, &phys, {2.0 * kSize, kSize}, 0.0};
  for (double inertia : {0.7, 1.6}) {
    program_->SetFloat("Inertia", float(inertia));
    const FloatImage image = Run();
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const model::V2 uv{(x + 0.5) / kSize, (y + 0.5) / kSize};
        const model::V2 shift = model::GenericInertiaShift(scene, uv, inertia);
        const auto px = image.At(x, y);
        // Bilinear reads and the read position in single precision.
        EXPECT_NEAR(px[0], uv.x - shift.x, 2e-6) << "Inertia " << inertia << " at " << x << "," << y;
        EXPECT_NEAR(px[1], uv.y - shift.y, 2e-6) << "Inertia " << inertia << " at " << x << "," << y;
      }
  }
}

TEST_F(TemplateBlocksTest, MotionRevealBlendsTowardsTheInputWhereNothingMoves) {
  struct Case {
    const char* what;
    float mode, motion, trail;
    float effectWeight;
  };
  // The output must equal src + (effect - src) * effectWeight. For a still picture, the weight is
  // 1 - Motion, e.g. 0.5 at Motion 0.5. A trail of 0.26 also gives 0.5, a Motion_Mode below 0.5 is
  // off, and a Motion of 0.001 or less is off.
  const Case cases[] = {
      {"reveal off", 0.0f, 1.0f, 0.0f, 1.0f},
      {"still picture, full reveal", 1.0f, 1.0f, 0.0f, 0.0f},
      {"still picture, half reveal", 1.0f, 0.5f, 0.0f, 0.5f},
      {"moving picture", 1.0f, 1.0f, 1.0f, 1.0f},
      {"half-faded trail", 1.0f, 1.0f, 0.26f, 0.5f},
      {"Motion at 0.001 switches the block off", 1.0f, 0.001f, 0.0f, 1.0f},
      {"Motion just above 0.001 blends", 1.0f, 0.0011f, 0.0f, 1.0f - 0.0011f},
      {"Motion_Mode 0.49 is off", 0.49f, 1.0f, 0.0f, 1.0f},
      {"Motion_Mode 0.51 reveals", 0.51f, 1.0f, 0.0f, 0.0f},
  };
  const float src[4] = {0.1f, 0.7f, 0.3f, 0.8f};
  GlTexture input(2, 2, Filled(4, src[0], src[1], src[2], src[3]), false);
  GlTexture phys(1, 1, Filled(1, 0, 0, 0, 0), false);
  input.Bind(*program_, "inputTexture", 0);
  phys.Bind(*program_, "physField", 5);
  // With a zero physics field and Inertia 0, the effect's read position is not shifted, so the
  // effect colour at a pixel is exactly its uv.
  program_->SetFloat("Inertia", 0.0f);
  for (const Case& c : cases) {
    GlTexture reveal(2, 2, Filled(4, c.trail, 0.0f, 0.0f, 1.0f), false);
    reveal.Bind(*program_, "revealField", 6);
    program_->SetFloat("Motion_Mode", c.mode);
    program_->SetFloat("Motion", c.motion);
    const FloatImage image = Run();
    // At pixel (5, 2) the effect gives (0.6875, 0.3125, 0.25, 1).
    const int x = 5, y = 2;
    const float effect[4] = {(x + 0.5f) / kSize, (y + 0.5f) / kSize, 0.25f, 1.0f};
    const auto px = image.At(x, y);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(px[i], src[i] + (effect[i] - src[i]) * c.effectWeight, 1e-4f) << c.what << " channel " << i;
    }
  }
}

// Fixture drawing the moonpearl effect at 32x32. Every parameter is given a value before any draw.
class MoonpearlDrawTest : public MainProgramTest {
 protected:
  static constexpr int kSize = 32;

  void SetUp() override {
    MainProgramTest::SetUp();
    if (IsSkipped()) return;
    program_ = Compile(kyx::AssembleMainText(kyx::ShaderSource("moonpearl.glsl"), MoonpearlFlags()));
    ASSERT_TRUE(program_->ok()) << program_->log();
    AssignMainSamplerUnits(*program_);
    const std::pair<const char*, float> defaults[] = {
        {"Orb_X", 0.5f},       {"Orb_Y", 0.5f},     {"Radius", 0.48f},      {"Refraction", 0.6f},
        {"Liquid", 0.85f},     {"Speed", 0.5f},     {"Rim", 0.7f},          {"Hue", 0.6f},
        {"Outside", 0.0f},     {"Volume_3D", 0.0f}, {"Mix", 1.0f},          {"Motion_Mode", 0.0f},
        {"Motion", 1.0f},      {"Motion_Sens", 0.6f}, {"Motion_Decay", 0.92f}, {"Debris", 0.35f},
        {"Collide", 1.0f},     {"Ground", 1.0f},    {"Material", 0.0f},     {"Edge_Smooth", 0.8f},
        {"Inertia", 1.0f},     {"Scope", 1.0f},     {"Mask_Source", 0.0f},  {"Luma_Key", 0.12f},
        {"Render_Scale", 0.0f}, {"Matte", 0.0f}};
    // GL gives an unset uniform the value zero, so each parameter is set here instead of relying
    // on that.
    for (const auto& [name, value] : defaults) program_->SetFloat(name, value);
    program_->SetVec2("maxUV", 1.0f, 1.0f);
    program_->SetVec2("resolution", kSize, kSize);
    program_->SetFloat("time", 1.25f);
  }

  std::unique_ptr<GlProgram> program_;
};

TEST_F(MoonpearlDrawTest, DrawsTheOrbOverTheInput) {
  std::vector<float> picture;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) picture.insert(picture.end(), {x / 15.0f, y / 15.0f, 0.4f, 1.0f});
  // The 16x16 input is a linear ramp: texel (x, y) holds (x/15, y/15, 0.4, 1), read with linear
  // filtering.
  GlTexture input(16, 16, picture, true);
  // The mask, physics, reveal and inertia fields all read zero, so no body, motion or inertia
  // affects the orb.
  GlTexture zero(4, 4, Filled(16, 0, 0, 0, 0), true);
  input.Bind(*program_, "inputTexture", 0);
  for (const auto& [name, unit] : {std::pair<const char*, int>{"maskField", 1}, {"physField", 5},
                                   {"revealField", 6}, {"inertiaField", 15}})
    zero.Bind(*program_, name, unit);

  struct Case {
    const char* what;
    float mix, outside;
    float cornerAlpha, centreAlpha;
    bool cornerIsInput, centreIsInput;
  };
  const Case cases[] = {
      {"defaults: nothing outside, opaque orb", 1.0f, 0.0f, 0.0f, 1.0f, false, false},
      {"Outside 1 shows the input around the orb", 1.0f, 1.0f, 1.0f, 1.0f, true, false},
      {"Mix 0 returns the input", 0.0f, 0.0f, 1.0f, 1.0f, true, true},
  };
  for (const Case& c : cases) {
    program_->SetFloat("Mix", c.mix);
    program_->SetFloat("Outside", c.outside);
    const FloatImage image = Draw(*program_, kSize, kSize);
    // Every pixel must be finite and premultiplied, with no colour channel above its alpha.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      ASSERT_TRUE(std::isfinite(image.rgba[i]) && std::isfinite(image.rgba[i + 3])) << c.what;
      for (int k = 0; k < 3; ++k) ASSERT_LE(image.rgba[i + k], image.rgba[i + 3] + 1e-6f) << c.what;
    }
    // Rows are read back bottom first, so (0, 0) is the bottom-left corner and (16, 16) lies at
    // the orb's default centre.
    const auto corner = image.At(0, 0);
    const auto centre = image.At(kSize / 2, kSize / 2);
    EXPECT_NEAR(corner[3], c.cornerAlpha, 1e-5f) << c.what;
    EXPECT_NEAR(centre[3], c.centreAlpha, 1e-5f) << c.what;
    // The bilinear input at a pixel centre of the output grid.
    const auto inputAt = [](int x, int y) {
      // The bilinear read is undone here. The texel coordinate is uv*16 - 0.5, clamped to [0, 15]
      // as clamp-to-edge does, and divided by 15 because texel i holds i/15. For x = 0 this gives
      // -0.25, which clamps to 0. For x = 16 it gives 7.75, so the value is about 0.517.
      const float u = std::fmin(std::fmax(((x + 0.5f) / kSize) * 16.0f - 0.5f, 0.0f), 15.0f) / 15.0f;
      const float v = std::fmin(std::fmax(((y + 0.5f) / kSize) * 16.0f - 0.5f, 0.0f), 15.0f) / 15.0f;
      return std::array<float, 4>{u, v, 0.4f, 1.0f};
    };
    if (c.cornerIsInput) {
      const auto expected = inputAt(0, 0);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(corner[k], expected[k], 1e-4f) << c.what;
    }
    if (c.centreIsInput) {
      const auto expected = inputAt(kSize / 2, kSize / 2);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(centre[k], expected[k], 1e-4f) << c.what;
    } else {
      const auto underneath = inputAt(kSize / 2, kSize / 2);
      // Where the orb shows, its colour must differ from the input underneath by more than 0.05,
      // summed over red, green and blue.
      EXPECT_GT(std::fabs(centre[0] - underneath[0]) + std::fabs(centre[1] - underneath[1]) +
                    std::fabs(centre[2] - underneath[2]),
                0.05f)
          << c.what << ": the orb should tint and shade the picture";
    }
  }
}

}  // namespace
