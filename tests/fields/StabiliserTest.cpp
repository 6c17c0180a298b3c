// The two temporal stabilisers: the stab pass on the input's alpha (8-bit
// pair) and the field stabiliser on the four mask-field channels.
#include <algorithm>
#include <ostream>
#include <string>

#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

// Every target in these tests is 16 by 8 texels filled with one texel, so the shaders see uniform
// input and any texel of the output can stand for all.
constexpr int kW = 16;
constexpr int kH = 8;

// Mirrors GLSL smoothstep so tests can predict the shader's soft band: t is x's position between
// e0 and e1, clamped to 0..1, and the result is t²(3−2t); for e0 0.06, e1 0.35, x 0.203125, t ≈
// 0.4935 and the result ≈ 0.4903.
float Smoothstep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Uploads both frames as 8-bit targets and draws stab.glsl into a float target. It then checks
// that every texel's r and a match texel (0,0), because a uniform input must give a uniform
// output, and returns the centre texel.
Texel RunStab(const Texel& current, const Texel& previous, float amin, float warm) {
  Target input(Image(kW, kH, current), Format::kRgba8);
  Target prev(Image(kW, kH, previous), Format::kRgba8);
  Target out(kW, kH, Format::kRgba32F);
  Pass stab("stab.glsl");
  stab.Texture("inputTexture", 0, input).Texture("prevTex", 1, prev).Set("amin", amin).Set("warm", warm);
  stab.Draw(out);
  Image result = out.Read();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Texel& t = result.at(x, y);
      EXPECT_TRUE(t.r == result.at(0, 0).r && t.a == result.at(0, 0).a) << "uniform input, non-uniform output";
    }
  return result.at(kW / 2, kH / 2);
}

// Grey of straight value 0.5 at the given 8-bit alpha, premultiplied.
Texel GreyAt(int alphaByte) {
  // Integer halving that rounds up, so the colour bytes sit at about half the alpha byte: 148
  // gives 74, 255 gives 128, 5 gives 3.
  int c = (alphaByte + 1) / 2;
  return {Byte(c), Byte(c), Byte(c), Byte(alphaByte)};
}

// PrintTo makes gtest print the case name instead of the struct's raw bytes; every case below
// gives different previous and current alphas, so the fraction's divisor is never zero.
struct FollowCase {
  const char* name;
  int previousAlpha;  // 8-bit
  int currentAlpha;   // 8-bit
  double edgeSmooth;
  double frameStep;
  float expectedFraction;  // share of the alpha change passed this frame
  friend void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }
};

// With edgeSmooth 0.8 the small-change fractions keep the same decay per second: 0.28 at 60 fps, 1
// − 0.72² = 0.4816 at 30 fps and 1 − √0.72 ≈ 0.1515 at 120 fps; large jumps (115 or 255 bytes)
// pass in full.
const FollowCase kFollowCases[] = {
    {"SmallRiseAt60Fps", 128, 148, 0.8, 1.0 / 60, 0.28f},
    {"SmallFallAt60Fps", 148, 128, 0.8, 1.0 / 60, 0.28f},
    {"SmallRiseAt30Fps", 128, 148, 0.8, 1.0 / 30, 0.4816f},
    {"SmallRiseAt120Fps", 128, 148, 0.8, 1.0 / 120, 0.1515f},
    {"EdgeSmoothZeroFollowsAtOnce", 128, 148, 0.0, 1.0 / 60, 1.0f},
    {"JumpOf045PassesInOneFrame", 20, 135, 0.8, 1.0 / 60, 1.0f},
    {"PerformerLeavesInOneFrame", 255, 0, 0.8, 1.0 / 60, 1.0f},
    // 0.2745 lies inside the soft 0.1..0.45 band: amin plus part of the jump.
    {"MidsizeJumpFollowsFaster", 100, 170, 0.8, 1.0 / 60, 0.28f + Smoothstep(0.1f, 0.45f, Byte(70))},
};

class StabFollowTest : public GlTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(StabFollowTest, AlphaFollowsAtTheFrameRateIndependentRate) {
  const FollowCase& c = GetParam();
  // The small-change cases expect a fraction equal to this amin, so StabiliserAmin and the
  // shader's slowest rate must agree.
  float amin = StabiliserAmin(c.edgeSmooth, c.frameStep);
  Texel current = GreyAt(c.currentAlpha), previous = GreyAt(c.previousAlpha);
  Texel out = RunStab(current, previous, amin, 1);
  // 0 means the output held the previous alpha and 1 means it took the current one, for rises and
  // falls alike.
  float fraction = (out.a - previous.a) / (current.a - previous.a);
  EXPECT_NEAR(fraction, c.expectedFraction, 1e-3);
  // The colour keeps the current straight colour at the new alpha.
  if (current.a > 0.02f) EXPECT_NEAR(out.r, current.r / current.a * out.a, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, StabFollowTest, ::testing::ValuesIn(kFollowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The edge cases check which straight colour a faint or empty texel carries once it is scaled by
// the output alpha.
struct EdgeColourCase {
  const char* name;
  Texel current;
  Texel previous;
  Texel expectedStraight;  // the straight colour the output carries
  friend void PrintTo(const EdgeColourCase& c, std::ostream* os) { *os << c.name; }
};

// Bytes 40, 20 and 10 at alpha 40 are premultiplied, so dividing by the alpha gives the straight
// 1, 0.5, 0.25 of kOrangeStraight.
const Texel kPreviousOrange{Byte(40), Byte(20), Byte(10), Byte(40)};
const Texel kOrangeStraight{1.0f, 0.5f, 0.25f, 1};

// Alpha bytes 5 and 0 take the previous straight colour, byte 6 keeps its own blue, and an
// all-zero history leaves black.
const EdgeColourCase kEdgeColourCases[] = {
    {"AlphaAtCutoffTakesPreviousColour", {0, 0, Byte(5), Byte(5)}, kPreviousOrange, kOrangeStraight},
    {"AlphaZeroTakesPreviousColour", {0, 0, 0, 0}, kPreviousOrange, kOrangeStraight},
    {"AlphaAboveCutoffKeepsOwnColour", {0, 0, Byte(6), Byte(6)}, kPreviousOrange, {0, 0, 1, 1}},
    {"NoHistoryFadesBlack", {Byte(3), Byte(3), Byte(3), Byte(3)}, {0, 0, 0, 0}, {0, 0, 0, 1}},
};

class StabEdgeColourTest : public GlTest, public ::testing::WithParamInterface<EdgeColourCase> {};

TEST_P(StabEdgeColourTest, FadingEdgeColour) {
  const EdgeColourCase& c = GetParam();
  Texel out = RunStab(c.current, c.previous, StabiliserAmin(0.8, 1.0 / 60), 1);
  // The channel checks below compare against straight colour times out.a, so they would pass for
  // any colour at zero alpha.
  ASSERT_GT(out.a, 0.0f);
  EXPECT_NEAR(out.r, c.expectedStraight.r * out.a, 1e-5);
  EXPECT_NEAR(out.g, c.expectedStraight.g * out.a, 1e-5);
  EXPECT_NEAR(out.b, c.expectedStraight.b * out.a, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, StabEdgeColourTest, ::testing::ValuesIn(kEdgeColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

using StabTest = GlTest;

// With warm at 0 the previous frame, here a strong red, must have no effect and the output equals
// the current input.
TEST_F(StabTest, WarmZeroCopiesTheCurrentInput) {
  Texel current{Byte(10), Byte(60), Byte(90), Byte(100)};
  Texel out = RunStab(current, {Byte(200), 0, 0, Byte(200)}, StabiliserAmin(0.8, 1.0 / 60), 0);
  EXPECT_NEAR(out.r, current.r, 1e-5);
  EXPECT_NEAR(out.g, current.g, 1e-5);
  EXPECT_NEAR(out.b, current.b, 1e-5);
  EXPECT_NEAR(out.a, current.a, 1e-5);
}

// Field stabiliser: each channel gets its own rate from its own change.
struct FieldRateCase {
  const char* name;
  double edgeSmooth;
  double frameStep;
  float expectedSmallFraction;
  friend void PrintTo(const FieldRateCase& c, std::ostream* os) { *os << c.name; }
};

// The expected small-change fractions are the same as the stab pass's, at the same edgeSmooth and
// frame step.
const FieldRateCase kFieldRateCases[] = {
    {"At60Fps", 0.8, 1.0 / 60, 0.28f},
    {"At30Fps", 0.8, 1.0 / 30, 0.4816f},
    {"EdgeSmoothZero", 0.0, 1.0 / 60, 1.0f},
};

class FieldStabiliserRateTest : public GlTest, public ::testing::WithParamInterface<FieldRateCase> {};

TEST_P(FieldStabiliserRateTest, EachChannelFollowsItsOwnChange) {
  const FieldRateCase& c = GetParam();
  float amin = StabiliserAmin(c.edgeSmooth, c.frameStep);
  // Values exact in half floats. r: small change; g: a jump beyond 0.35;
  // b: no change; a: inside the soft band.
  const Texel previous{0.5f, 0.5f, 0.5f, 0.5f};
  // The changes are r +0.046875, g +0.40625 (beyond 0.35, so it passes whole), b 0 and a
  // +0.203125.
  const Texel current{0.546875f, 0.90625f, 0.5f, 0.703125f};
  // Half-float targets; the values are exact in half floats, so the tight tolerances below are not
  // lost to rounding.
  Target cur(Image(kW, kH, current), Format::kRgba16F);
  Target prev(Image(kW, kH, previous), Format::kRgba16F);
  Target out(kW, kH, Format::kRgba32F);
  Pass stabiliser("field_stabiliser.glsl");
  stabiliser.Texture("curTex", 0, cur).Texture("prevTex", 1, prev).Set("amin", amin).Set("warm", 1);
  stabiliser.Draw(out);
  // Any texel would do with uniform input; (3, 5) is off the centre that RunStab reads.
  Texel t = out.Read().at(3, 5);

  EXPECT_NEAR((t.r - previous.r) / (current.r - previous.r), c.expectedSmallFraction, 1e-3);
  EXPECT_NEAR(t.g, current.g, 1e-6);
  EXPECT_NEAR(t.b, 0.5f, 1e-6);
  // At 60 fps this is min(1, 0.28 + 0.4903) ≈ 0.7703; at 30 fps ≈ 0.9719; with edgeSmooth 0 it is
  // 1.
  float bandRate = std::min(1.0f, amin + Smoothstep(0.06f, 0.35f, current.a - previous.a));
  EXPECT_NEAR((t.a - previous.a) / (current.a - previous.a), bandRate, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldStabiliserRateTest, ::testing::ValuesIn(kFieldRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

using FieldStabiliserTest = GlTest;

TEST_F(FieldStabiliserTest, WarmZeroCopiesTheCurrentField) {
  const Texel current{0.25f, 0.5f, 0.75f, 0.125f};
  Target cur(Image(kW, kH, current), Format::kRgba16F);
  Target prev(Image(kW, kH, {1, 0, 1, 1}), Format::kRgba16F);
  Target out(kW, kH, Format::kRgba32F);
  Pass stabiliser("field_stabiliser.glsl");
  // The amin is set but has no effect, because warm 0 must copy the current field.
  stabiliser.Texture("curTex", 0, cur).Texture("prevTex", 1, prev).Set("amin", 0.28f).Set("warm", 0);
  stabiliser.Draw(out);
  Texel t = out.Read().at(7, 2);
  // Exact equality holds because the values are exact in half floats and the output target is
  // 32-bit float.
  EXPECT_EQ(t.r, current.r);
  EXPECT_EQ(t.g, current.g);
  EXPECT_EQ(t.b, current.b);
  EXPECT_EQ(t.a, current.a);
}

}  // namespace
}  // namespace fieldtest
