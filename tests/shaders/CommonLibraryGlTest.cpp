// Library functions evaluated by the GL driver, at the edges that matter.
#include "tests/shaders/GlProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kyxtest::ExpectRows;
using kyxtest::Row;

using kyxtest::Draw;
using kyxtest::FloatImage;
using kyxtest::GlProgram;
using kyxtest::GlTexture;

// Builds `texels` copies of one RGBA colour, four floats per texel, which is the layout GlTexture
// uploads; for example Filled(1, 0.1, 0, 0, 1) gives {0.1, 0, 0, 1}.
std::vector<float> Filled(int texels, float r, float g, float b, float a) {
  std::vector<float> data;
  for (int i = 0; i < texels; ++i) data.insert(data.end(), {r, g, b, a});
  return data;
}

// No test here sets this uniform, so it reads as GL's default of zero. Adding it to a constant
// changes nothing. probeZero / probeZero still yields NaN and 1.0 / probeZero an infinity at run
// time.
const char* kZero = "uniform float probeZero;\n";

// Each test needs the shared headless context; EnsureGl also makes it current before every test.
class CommonLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A machine without GL skips the test instead of failing it.
    if (!kyxtest::EnsureGl(&error)) GTEST_SKIP() << "no headless GL context: " << error;
  }
};

// fbm2 is normalised by the sum of its amplitudes, so no input may push it
// out of 0..1; the hashes feeding it must stay in [0, 1).
TEST_F(CommonLibraryTest, NoiseAndHashesStayInTheirRanges) {
  // Each fragment maps its pixel to p = origin + coordinate × scale and writes four values: fbm2
  // in red, vnoise in green, the smallest of every hash output in blue and the largest in alpha.
  // One draw therefore checks all five hashes at once.
  auto program = kyxtest::BuildProbe(
      "\nuniform vec2 probeOrigin;\nuniform float probeScale;\n"
      "void main()\n{\n"
      "\tvec2 p = probeOrigin + gl_FragCoord.xy * probeScale;\n"
      "\tvec2 h2 = hash22( p );\n\tvec3 h3 = hash32( p );\n"
      "\tfloat lo = min( min( hash11( p.x + 0.37 * p.y ), hash21( p ) ), min( min( h2.x, h2.y ), min( h3.x, min( h3.y, h3.z ) ) ) );\n"
      "\tfloat hi = max( max( hash11( p.x + 0.37 * p.y ), hash21( p ) ), max( max( h2.x, h2.y ), max( h3.x, max( h3.y, h3.z ) ) ) );\n"
      "\tfragColor = vec4( fbm2( p ), vnoise( p ), lo, hi );\n}\n");
  // The log carries the compile or link errors of both stages.
  ASSERT_TRUE(program->ok()) << program->log();
  struct Case {
    float originX, originY, scale;
  };
  // Small steps near the origin, large negative offsets, origins of 1e5 where a float's spacing is
  // coarse, and a negative scale that mirrors the grid.
  const Case cases[] = {{0.0f, 0.0f, 0.05f},    {-20.0f, 13.0f, 0.731f},     {-3000.5f, -1777.25f, 93.7f},
                        {1.0e5f, -2.0e5f, 517.3f}, {0.5f, 0.5f, -0.0137f}};
  // Starting at the opposite ends lets the first texel set both bounds.
  float fbmLow = 1.0f, fbmHigh = 0.0f;
  for (const Case& c : cases) {
    program->SetVec2("probeOrigin", c.originX, c.originY);
    program->SetFloat("probeScale", c.scale);
    const FloatImage image = Draw(*program, 48, 48);
    // Four floats per pixel. A lower bound on the minimum and a strict upper bound on the maximum
    // together hold every hash inside [0, 1).
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      ASSERT_GE(image.rgba[i], 0.0f) << "fbm2, scale " << c.scale;
      ASSERT_LE(image.rgba[i], 1.0f) << "fbm2, scale " << c.scale;
      ASSERT_GE(image.rgba[i + 1], 0.0f) << "vnoise, scale " << c.scale;
      ASSERT_LE(image.rgba[i + 1], 1.0f) << "vnoise, scale " << c.scale;
      ASSERT_GE(image.rgba[i + 2], 0.0f) << "hashes, scale " << c.scale;
      ASSERT_LT(image.rgba[i + 3], 1.0f) << "hashes, scale " << c.scale;
      fbmLow = std::fmin(fbmLow, image.rgba[i]);
      fbmHigh = std::fmax(fbmHigh, image.rgba[i]);
    }
  }
  // Not a constant: the octaves are really summed.
  EXPECT_LT(fbmLow, 0.3f);
  // Over all five cases the fbm must reach both below 0.3 and above 0.7.
  EXPECT_GT(fbmHigh, 0.7f);
}

// Four 1×1 nearest textures with red 0.1 to 0.4 go on units 9 to 12, the units
// AssignMainSamplerUnits gives echoTex0 to echoTex3. Indices 0 to 3 read their own texture.
// Indices 4, 100, −1 and −7 all return echoTex3's 0.4.
TEST_F(CommonLibraryTest, EchoIndexOutsideZeroToTwoReadsTheOldestFrame) {
  // With one texel and clamped edges, any coordinate returns that texel, which is why the row at
  // (2, −1) still reads 0.3.
  GlTexture e0(1, 1, Filled(1, 0.1f, 0, 0, 1), false), e1(1, 1, Filled(1, 0.2f, 0, 0, 1), false);
  GlTexture e2(1, 1, Filled(1, 0.3f, 0, 0, 1), false), e3(1, 1, Filled(1, 0.4f, 0, 0, 1), false);
  const std::vector<Row> rows = {
      {"echoAt( 0, vec2( 0.5 ) )", {0.1f, 0, 0, 1}, 1e-6f},
      {"echoAt( 1, vec2( 0.5 ) )", {0.2f, 0, 0, 1}, 1e-6f},
      {"echoAt( 2, vec2( 2.0, -1.0 ) )", {0.3f, 0, 0, 1}, 1e-6f},
      {"echoAt( 3, vec2( 0.5 ) )", {0.4f, 0, 0, 1}, 1e-6f},
      {"echoAt( 4, vec2( 0.5 ) )", {0.4f, 0, 0, 1}, 1e-6f},
      {"echoAt( 100, vec2( 0.5 ) )", {0.4f, 0, 0, 1}, 1e-6f},
      {"echoAt( -1, vec2( 0.5 ) )", {0.4f, 0, 0, 1}, 1e-6f},
      {"echoAt( -7, vec2( 0.5 ) )", {0.4f, 0, 0, 1}, 1e-6f},
  };
  ExpectRows(rows, "", [&](GlProgram& p) {
    e0.Bind(p, "echoTex0", 9);
    e1.Bind(p, "echoTex1", 10);
    e2.Bind(p, "echoTex2", 11);
    e3.Bind(p, "echoTex3", 12);
  });
}

// Memory textures are linear; the cell reads must still return one texel,
// clamped into the texture.
TEST_F(CommonLibraryTest, CellReadsAreUnfilteredAndClamped) {
  // Each state texel stores its own (x, y) and each pre texel (10 + x, 10 + y), so a read's red
  // and green name the texel it came from.
  std::vector<float> state, pre;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) state.insert(state.end(), {float(x), float(y), 0.0f, 1.0f});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) pre.insert(pre.end(), {10.0f + x, 10.0f + y, 0.0f, 1.0f});
  // Both textures filter linearly, so stateAt and preAt blend, while the cell reads are expected
  // to return exact texels (tolerance 0).
  GlTexture stateTex(4, 2, state, true), preTex(3, 3, pre, true);
  // Traced for the 4×2 state: (0.3, 0.6) scales to (1.2, 1.2), giving texel (1, 1). (0.99, 0.49)
  // gives (3.96, 0.98), so texel (3, 0). (1, 1) and beyond clamp to (3, 1). stateAt(0.3, 0.6) sits
  // 0.7 of the way between texel centres on each axis, giving 0.7.
  const std::vector<Row> rows = {
      {"stateCell( vec2( 1.0, 1.0 ) )", {3, 1, 0, 1}, 0.0f},
      {"stateCell( vec2( 5.0, 7.0 ) )", {3, 1, 0, 1}, 0.0f},
      {"stateCell( vec2( -0.5, -2.0 ) )", {0, 0, 0, 1}, 0.0f},
      {"stateCell( vec2( 0.3, 0.6 ) )", {1, 1, 0, 1}, 0.0f},
      {"stateCell( vec2( 0.99, 0.49 ) )", {3, 0, 0, 1}, 0.0f},
      {"stateAt( vec2( 0.3, 0.6 ) )", {0.7f, 0.7f, 0, 1}, 1e-2f},
      {"stateAt( vec2( 2.0, -1.0 ) )", {3, 0, 0, 1}, 1e-5f},
      {"preCell( vec2( 1.0, 1.0 ) )", {12, 12, 0, 1}, 0.0f},
      {"preCell( vec2( -3.0, 0.5 ) )", {10, 11, 0, 1}, 0.0f},
      {"preCell( vec2( 0.34, 0.66 ) )", {11, 11, 0, 1}, 0.0f},
      {"preAt( vec2( -1.0, 9.0 ) )", {10, 12, 0, 1}, 1e-5f},
  };
  // Units 8 and 4 match AssignMainSamplerUnits.
  ExpectRows(rows, "", [&](GlProgram& p) {
    stateTex.Bind(p, "stateTex", 8);
    preTex.Bind(p, "preTex", 4);
  });
}

// safePM rows: colour is clamped into 0..alpha and alpha into 0..1, so (0.5, 0.5, 0.5, 0.2)
// becomes all 0.2. Any NaN or infinite component zeroes the whole pixel. outPM clamps the colour
// and multiplies by alpha: (2, 0.5, −1) × 0.5 gives (0.5, 0.25, 0). over: red 0.2 + 0 × 0.5, green
// 0.4 × 0.5, alpha 0.5 + 1 × 0.5 = 1.
TEST_F(CommonLibraryTest, OutputGuardAndCompositing) {
  const std::vector<Row> rows = {
      {"safePM( vec4( 0.5, 0.5, 0.5, 0.2 ) + probeZero )", {0.2f, 0.2f, 0.2f, 0.2f}, 1e-6f},
      {"safePM( vec4( probeZero / probeZero, 0.5, 0.5, 1.0 ) )", {0, 0, 0, 0}, 0.0f},
      {"safePM( vec4( 0.5, 1.0 / probeZero, 0.5, 1.0 ) )", {0, 0, 0, 0}, 0.0f},
      {"safePM( vec4( 0.5, 0.5, 0.5, -1.0 / probeZero ) )", {0, 0, 0, 0}, 0.0f},
      {"safePM( vec4( 1.5, 0.0, 0.0, 2.0 ) + probeZero )", {1, 0, 0, 1}, 1e-6f},
      {"safePM( vec4( -0.5, 0.3, 0.9, 0.6 ) + probeZero )", {0, 0.3f, 0.6f, 0.6f}, 1e-6f},
      {"outPM( vec3( 2.0, 0.5, -1.0 ), 0.5 + probeZero )", {0.5f, 0.25f, 0, 0.5f}, 1e-6f},
      {"outPM( vec3( 0.4 ), 3.0 + probeZero )", {0.4f, 0.4f, 0.4f, 1}, 1e-6f},
      {"over( vec4( 0.2, 0.0, 0.0, 0.5 ), vec4( 0.0, 0.4, 0.0, 1.0 ) + probeZero )", {0.2f, 0.2f, 0, 1}, 1e-6f},
      {"hudProbe( vec3( 0.3, 0.6, 0.9 ), 0.0, vec4( probeZero ) )", {0.3f, 0.6f, 0.9f, 0}, 0.0f},
      {"hudProbe( vec3( 0.2 ), 0.5, vec4( probeZero ) )", {0.2f, 0.2f, 0.2f, 0.5f}, 1e-6f},
      {"hudProbe( vec3( 1.0, 0.0, 0.0 ), 1.0, vec4( 0.0, 0.5, 0.0, 0.5 ) + probeZero )", {0.5f, 0.5f, 0, 1}, 1e-6f},
      {"hudProbe( vec3( 1.0, 0.0, 0.0 ), 0.0, vec4( 0.0, 0.25, 0.0, 0.25 ) + probeZero )", {0, 1, 0, 0.25f}, 1e-6f},
  };
  // hudOver is called as a statement and its results are read back from col and alpha, so this
  // wrapper turns it into an expression a row can hold. The expected rows treat col as straight
  // colour: a hud of (0, 0.25, 0, 0.25) over alpha 0 gives green 1.
  const std::string declarations = std::string(kZero) +
                                   "vec4 hudProbe( vec3 col, float alpha, vec4 hud )\n"
                                   "{\n\thudOver( col, alpha, hud );\n\treturn vec4( col, alpha );\n}\n";
  // No textures or uniforms are needed beyond the declarations.
  ExpectRows(rows, declarations, {});
}

// grad4 rows: stops sit at 0, 1/3, 2/3 and 1, and t is clamped, so −1 gives the first stop and 7
// the last. 0.5 lies halfway between (0, 1, 0) and (0, 0, 1), giving (0, 0.5, 0.5). toP scales x
// by the aspect, and PX is one over the height.
TEST_F(CommonLibraryTest, ColourAndCoordinateHelpers) {
  // 640 / 360, about 1.778, the aspect of the resolution set below.
  const float kAspect = 640.0f / 360.0f;
  const std::vector<Row> rows = {
      {"vec4( grad4( -1.0, vec3( 1, 0, 0 ), vec3( 0, 1, 0 ), vec3( 0, 0, 1 ), vec3( 1 ) ), 0.0 )", {1, 0, 0, 0}, 0.0f},
      {"vec4( grad4( 0.0, vec3( 1, 0, 0 ), vec3( 0, 1, 0 ), vec3( 0, 0, 1 ), vec3( 1 ) ), 0.0 )", {1, 0, 0, 0}, 0.0f},
      {"vec4( grad4( 0.5, vec3( 1, 0, 0 ), vec3( 0, 1, 0 ), vec3( 0, 0, 1 ), vec3( 1 ) ), 0.0 )", {0, 0.5f, 0.5f, 0}, 1e-5f},
      {"vec4( grad4( 1.0, vec3( 1, 0, 0 ), vec3( 0, 1, 0 ), vec3( 0, 0, 1 ), vec3( 1 ) ), 0.0 )", {1, 1, 1, 0}, 0.0f},
      {"vec4( grad4( 7.0, vec3( 1, 0, 0 ), vec3( 0, 1, 0 ), vec3( 0, 0, 1 ), vec3( 1 ) ), 0.0 )", {1, 1, 1, 0}, 0.0f},
      {"vec4( hex( 0xFF8000 ), 0.0 )", {1.0f, 128.0f / 255.0f, 0, 0}, 1e-6f},
      {"vec4( hex( 0x123456 ), 0.0 )", {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0}, 1e-6f},
      {"vec4( luma( vec3( 1.0, 0.0, 0.0 ) ), luma( vec3( 0.0, 1.0, 0.0 ) ), luma( vec3( 0.0, 0.0, 1.0 ) ), luma( vec3( 1.0 ) ) )",
       {0.299f, 0.587f, 0.114f, 1.0f}, 1e-6f},
      {"vec4( toUV( toP( vec2( 0.3, 0.7 ) ) ), toP( vec2( 0.3, 0.7 ) ) )", {0.3f, 0.7f, 0.3f * kAspect, 0.7f}, 1e-6f},
      {"vec4( ASPECT(), PX(), toUV( toP( vec2( -2.5, 11.0 ) ) ) )", {kAspect, 1.0f / 360.0f, -2.5f, 11.0f}, 1e-5f},
      {"vec4( rot2( PI * 0.5 ) * vec2( 1.0, 0.0 ), rot2( TAU ) * vec2( 0.25, 0.5 ) )", {0, 1, 0.25f, 0.5f}, 1e-6f},
  };
  // The uniform belongs to the program ExpectRows builds. The second call below builds a fresh
  // program and so sets its own resolution.
  ExpectRows(rows, "", [](GlProgram& p) { p.SetVec2("resolution", 640.0f, 360.0f); });

  // A picture less than one pixel high counts as one.
  ExpectRows({{"vec4( ASPECT(), PX(), toUV( toP( vec2( 0.3, 0.7 ) ) ) )", {5.0f, 1.0f, 0.3f, 0.7f}, 1e-6f}}, "",
             [](GlProgram& p) { p.SetVec2("resolution", 5.0f, 0.0f); });
}

// The probe writes maskAt to every channel and only red is checked. With Scope 0 the mask is 1
// everywhere. The alpha source returns coverage (0 and 0.5). The luma key gives 1 below the grey's
// 0.6, 0.5 at it and 0 above it. Source rounds to the nearest mode, and 2 gives a full mask.
TEST_F(CommonLibraryTest, PersonMaskHonoursScopeSourceAndKey) {
  // Texel 0 fully transparent, texel 1 half-covered grey (straight 0.6).
  GlTexture input(2, 1, {0, 0, 0, 0, 0.3f, 0.3f, 0.3f, 0.5f}, false);
  // BuildProbe sets maxUV to (1, 1), so i_uv / maxUV is the plain texture coordinate.
  auto program = kyxtest::BuildProbe("\nvoid main() { fragColor = vec4( maskAt( i_uv / maxUV ) ); }\n");
  ASSERT_TRUE(program->ok()) << program->log();
  input.Bind(*program, "inputTexture", 0);
  struct Case {
    const char* what;
    float scope, source, key;
    float transparent, grey;
  };
  const Case cases[] = {
      {"Full Frame, alpha source", 0.0f, 0.0f, 0.12f, 1.0f, 1.0f},
      {"Full Frame, luma source", 0.0f, 1.0f, 0.9f, 1.0f, 1.0f},
      {"Person, alpha", 1.0f, 0.0f, 0.12f, 0.0f, 0.5f},
      {"Person, luma key below", 1.0f, 1.0f, 0.12f, 0.0f, 1.0f},
      {"Person, luma key at the colour", 1.0f, 1.0f, 0.6f, 0.0f, 0.5f},
      {"Person, luma key above", 1.0f, 1.0f, 0.9f, 0.0f, 0.0f},
      {"Person, luma key 0 on transparent", 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
      {"source rounds to luma", 1.0f, 1.4f, 0.12f, 0.0f, 1.0f},
      {"source rounds to alpha", 1.0f, 0.45f, 0.12f, 0.0f, 0.5f},
      {"source 2 is a full mask", 1.0f, 2.0f, 0.9f, 1.0f, 1.0f},
  };
  // The same program is reused, and only the three uniforms change between draws.
  for (const Case& c : cases) {
    program->SetFloat("Scope", c.scope);
    program->SetFloat("Mask_Source", c.source);
    program->SetFloat("Luma_Key", c.key);
    const FloatImage image = Draw(*program, 2, 1);
    EXPECT_NEAR(image.At(0, 0)[0], c.transparent, 1e-5f) << c.what;
    EXPECT_NEAR(image.At(1, 0)[0], c.grey, 1e-5f) << c.what;
  }
}

// The cut-offs of the person mask, a case either side of each: Scope turns
// at 0.5; a float input's colour counts only above an alpha of 1e-4.
TEST_F(CommonLibraryTest, PersonMaskCutOffs) {
  // Texels: straight grey 0.6 at alpha 1.5e-4, the same at 0.5e-4, half-covered grey.
  GlTexture input(3, 1, {0.9e-4f, 0.9e-4f, 0.9e-4f, 1.5e-4f, 0.3e-4f, 0.3e-4f, 0.3e-4f, 0.5e-4f, 0.3f, 0.3f, 0.3f, 0.5f},
                  false);
  // Red carries maskAt and the next three channels srcRGB, so [1] below is srcRGB's red.
  auto program = kyxtest::BuildProbe(
      "\nvoid main() { fragColor = vec4( maskAt( i_uv / maxUV ), srcRGB( i_uv / maxUV ) ); }\n");
  ASSERT_TRUE(program->ok()) << program->log();
  input.Bind(*program, "inputTexture", 0);
  struct Case {
    const char* what;
    float scope, source, key;
    float mask[3];
  };
  // Traced: texel 0 holds 0.9e-4 at alpha 1.5e-4, a straight 0.6 above the 1e-4 cut-off, so it
  // keys in at 1. Texel 1 holds 0.3e-4 at alpha 0.5e-4, below the cut-off, so its colour counts as
  // black and it keys out at 0.
  const Case cases[] = {
      {"Scope 0.49 is full frame", 0.49f, 0.0f, 0.12f, {1.0f, 1.0f, 1.0f}},
      {"Scope 0.5 is a person", 0.5f, 0.0f, 0.12f, {1.5e-4f, 0.5e-4f, 0.5f}},
      {"luma key of faint alphas", 1.0f, 1.0f, 0.12f, {1.0f, 0.0f, 1.0f}},
      // At key 0 black sits halfway up the soft key: only the alpha test keeps it out.
      {"luma key 0 of faint alphas", 1.0f, 1.0f, 0.0f, {1.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    program->SetFloat("Scope", c.scope);
    program->SetFloat("Mask_Source", c.source);
    program->SetFloat("Luma_Key", c.key);
    const FloatImage image = Draw(*program, 3, 1);
    // Each texel's mask must match within 1e-6.
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(image.At(x, 0)[0], c.mask[x], 1e-6f) << c.what << " texel " << x;
    // The straight colour: grey 0.6 where alpha is above 1e-4, black below.
    EXPECT_NEAR(image.At(0, 0)[1], 0.6f, 1e-4f);
    // Texel 1's alpha of 0.5e-4 is below the cut-off, so its straight colour reads as exactly
    // black.
    EXPECT_NEAR(image.At(1, 0)[1], 0.0f, 1e-6f);
  }
}

// The field is one texel, so every coordinate reads (0.1, 0.2, 0.01, −0.02), and bodyVel and
// inertiaD return it unchanged even at (4, −4). With aspect 200/100 = 2 and Inertia 1.5, inertiaP
// gives 0.01 × 2 × 1.5 = 0.03 and −0.02 × 1.5 = −0.03.
TEST_F(CommonLibraryTest, PhysicsInAspectSpace) {
  GlTexture phys(1, 1, Filled(1, 0.1f, 0.2f, 0.01f, -0.02f), false);
  const std::vector<Row> rows = {
      {"vec4( bodyVelP( vec2( 0.5 ) ), inertiaP( vec2( 0.5 ) ) )", {0.32f, 0.32f, 0.03f, -0.03f}, 1e-6f},
      {"vec4( bodyVel( vec2( 4.0, -4.0 ) ), inertiaD( vec2( -4.0, 4.0 ) ) )", {0.1f, 0.2f, 0.01f, -0.02f}, 1e-6f},
  };
  ExpectRows(rows, "", [&](GlProgram& p) {
    phys.Bind(p, "physField", 5);
    p.SetVec2("resolution", 200.0f, 100.0f);
    p.SetFloat("Inertia", 1.5f);
  });
}

// A ramp along x gives the mask field shape, so relighting would act.
TEST_F(CommonLibraryTest, VolumeRelightingOnlyActsAboveItsThreshold) {
  // Brightness rises from 0 to 1 along x at a constant alpha of 0.5, and the texture filters
  // linearly.
  std::vector<float> ramp;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ramp.insert(ramp.end(), {x / 7.0f, x / 7.0f, x / 7.0f, 0.5f});
  GlTexture shaped(8, 8, ramp, true);
  GlTexture flat(8, 8, Filled(64, 1, 1, 1, 1), true);
  // The returned lambda holds the texture by reference; both textures outlive the EvaluateVec4
  // calls that use it.
  const auto bindField = [](const GlTexture& field) {
    return [&field](GlProgram& p) {
      field.Bind(p, "maskField", 1);
      // One texel of the 8×8 field in uv units.
      p.SetVec2("fieldTexel", 1.0f / 8.0f, 1.0f / 8.0f);
      p.SetVec2("resolution", 64.0f, 64.0f);
    };
  };
  const char* col = "vec3( 0.3, 0.5, 0.7 ) + probeZero";
  // Wraps vol3D's colour result in a vec4 with alpha 1, so the relit colour fills the first three
  // components of a row.
  const auto expr = [&](const char* amt) {
    return std::string("vec4( vol3D( ") + col + ", vec2( 0.5 ), " + amt + " ), 1.0 )";
  };
  std::string error;
  // Rows 0 to 2 use amounts 0.001, 0 and −1, which must return the colour bit for bit. Row 3 uses
  // full strength. Row 4 checks that vol3DPM at amount 0 returns its premultiplied input.
  const auto shapedValues = kyxtest::EvaluateVec4(
      {expr("0.001"), expr("0.0"), expr("-1.0"), expr("1.0"),
       "vol3DPM( vec4( 0.15, 0.25, 0.35, 0.5 ) + probeZero, vec2( 0.5 ), 0.0 )"},
      &error, kZero, bindField(shaped));
  ASSERT_EQ(shapedValues.size(), 5u) << error;
  const float expected[3] = {0.3f, 0.5f, 0.7f};
  for (int row = 0; row < 3; ++row)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(shapedValues[row][k], expected[k]) << "row " << row;
  float change = 0.0f;
  // The total absolute change over the three channels.
  for (int k = 0; k < 3; ++k) change += std::fabs(shapedValues[3][k] - expected[k]);
  EXPECT_GT(change, 0.01f) << "a shaped field must relight at full strength";
  const float pm[4] = {0.15f, 0.25f, 0.35f, 0.5f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(shapedValues[4][k], pm[k], 1e-6f);

  // A flat, fully covered field is left as it is, even at full strength.
  const auto flatValues = kyxtest::EvaluateVec4({expr("1.0")}, &error, kZero, bindField(flat));
  ASSERT_EQ(flatValues.size(), 1u) << error;
  // A flat, fully covered field is checked against the unrelit colour within 1e-5.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(flatValues[0][k], expected[k], 1e-5f);
}

TEST_F(CommonLibraryTest, RimTubeDrawsNothingWhenNarrowOrOffTheContour) {
  // Left texel on the tube's centre level (0.5 + 0.2 x 0.35), right texel far off it.
  GlTexture field(2, 1, {0.57f, 0.57f, 0.57f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}, false);
  // Builds a rimTube3 call at uv `at` with tube width `width`; every other argument is fixed
  // across the rows.
  const auto tube = [](const char* at, const char* width) {
    return std::string("rimTube3( vec2( ") + at + " ), " + width +
           " + probeZero, vec3( 0.1 ), vec3( 0.8 ), vec3( 1.0 ), 0.9, 0.35, 0.0 )";
  };
  std::string error;
  // Rows: widths 0.001 and 0 on the contour, width 0.5 on the contour, width 0.5 off the contour,
  // and width 0.0011 on the contour.
  const auto values = kyxtest::EvaluateVec4(
      {tube("0.25, 0.5", "0.001"), tube("0.25, 0.5", "0.0"), tube("0.25, 0.5", "0.5"), tube("0.75, 0.5", "0.5"),
       tube("0.25, 0.5", "0.0011")},
      &error, kZero, [&](GlProgram& p) {
        field.Bind(p, "maskField", 1);
        p.SetVec2("fieldTexel", 0.01f, 0.01f);
        p.SetVec2("resolution", 64.0f, 32.0f);
      });
  ASSERT_EQ(values.size(), 5u) << error;
  // Narrow widths and the off-contour texel must give exactly zero in all four components.
  for (int row : {0, 1, 3})
    for (int k = 0; k < 4; ++k) EXPECT_EQ(values[row][k], 0.0f) << "row " << row;
  EXPECT_NEAR(values[2][3], 1.0f, 1e-6f);
  EXPECT_NEAR(values[4][3], 1.0f, 1e-6f) << "just above the narrowest width the tube is whole";
  // The whole tube's colour must be visible (above 0.1) and premultiplied, never exceeding its
  // alpha.
  for (int k = 0; k < 3; ++k) {
    EXPECT_GT(values[2][k], 0.1f);
    EXPECT_LE(values[2][k], values[2][3]);
  }
}

}  // namespace
