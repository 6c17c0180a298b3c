// The motion-reveal history pass: changed-pixel counting in a 3 x 3
// neighbourhood, the change threshold, and the fading, spreading history.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

// Each test fills 9 x 9 current, previous and history images and runs reveal_history.glsl once
// through RunReveal. It then reads g (raw motion) and r (history), mostly at the centre texel. The
// count cases change part of the 3 x 3 around the centre, the threshold cases change every pixel
// by an exact byte step, and the history cases seed history and check how it fades and spreads. A
// size of 9 keeps texels two out from the centre (2 to 6) inside the image.
constexpr int kSize = 9;
constexpr int kCentre = 4;

struct RevealInputs {
  // By default current and previous are the same grey everywhere, so nothing counts as changed,
  // and the history is empty.
  Image current{kSize, kSize, {Byte(100), Byte(100), Byte(100), 1}};
  Image previous{kSize, kSize, {Byte(100), Byte(100), Byte(100), 1}};
  Image history{kSize, kSize, {0, 0, 0, 1}};
};

Image RunReveal(const RevealInputs& in, float thr, float decay, float warm) {
  Target cur(in.current, Format::kRgba8);
  Target prev(in.previous, Format::kRgba8);
  Target hist(in.history, Format::kRgba8);
  // A float target, so raw values such as 0.104 are read back without 8-bit rounding.
  Target out(kSize, kSize, Format::kRgba32F);
  Pass reveal("reveal_history.glsl");
  reveal.Texture("curTex", 0, cur)
      .Texture("prevTex", 1, prev)
      .Texture("histTex", 2, hist)
      .Set("texel", 1.0f / kSize, 1.0f / kSize)
      .Set("thr", thr)
      .Set("decay", decay)
      .Set("warm", warm);
  reveal.Draw(out);
  return out.Read();
}

// Motion_Sens to the threshold, as the pipeline computes it.
float RevealThreshold(float sens) { return 0.14f - 0.11f * sens; }

struct CountCase {
  const char* name;
  std::vector<std::pair<int, int>> changed;
  float expectedRaw;  // smoothstep(2.5, 5, n) at the centre
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

// The 3 x 3 around (4,4), row by row; FirstOf(n) changes the first n of them and needs n of at
// most 9.
const std::vector<std::pair<int, int>> kNeighbourhood = {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {4, 4},
                                                         {5, 4}, {3, 5}, {4, 5}, {5, 5}};

std::vector<std::pair<int, int>> FirstOf(size_t n) {
  return {kNeighbourhood.begin(), kNeighbourhood.begin() + n};
}

const CountCase kCountCases[] = {
    {"NoneChanged", {}, 0.0f},
    {"OneIsNoise", FirstOf(1), 0.0f},
    {"TwoAreNoise", FirstOf(2), 0.0f},
    {"ThreeBeginToCount", FirstOf(3), 0.104f},
    {"FourCountMostly", FirstOf(4), 0.648f},
    {"FiveCountFully", FirstOf(5), 1.0f},
    {"NineCountFully", FirstOf(9), 1.0f},
    {"ChangesJustOutsideDoNotCount", {{2, 2}, {2, 4}, {2, 6}, {6, 2}, {6, 4}, {6, 6}, {4, 2}, {4, 6}}, 0.0f},
};

class RevealCountTest : public GlTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RevealCountTest, RawMotionFromChangedNeighbours) {
  RevealInputs in;
  // A step from grey 100 to 230 is far past the 0.074 threshold.
  for (auto [x, y] : GetParam().changed) in.current.at(x, y) = {Byte(230), Byte(230), Byte(230), 1};
  Image out = RunReveal(in, RevealThreshold(0.6f), 0.92f, 1);
  const Texel& t = out.at(kCentre, kCentre);
  EXPECT_NEAR(t.g, GetParam().expectedRaw, 1e-3);
  EXPECT_NEAR(t.r, GetParam().expectedRaw, 1e-3) << "with no history the history is the raw value";
  EXPECT_EQ(t.b, 0.0f);
  EXPECT_EQ(t.a, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, RevealCountTest, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ThresholdCase {
  const char* name;
  float sens;
  Texel previous, current;  // the same everywhere
  bool changed;
  friend void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }
};

Texel GreyByte(int level, int alpha = 255) { return {Byte(level), Byte(level), Byte(level), Byte(alpha)}; }

// Reading byte levels over 255, a luma step counts in full and an alpha step at 0.8. At 0.03, a
// step of 8 (0.0314) counts and 7 (0.0275) does not; an alpha step of 10 gives 0.0314 and 9 gives
// 0.0282. Falls count like rises. The alpha cases keep grey at 0 so only alpha changes.
const ThresholdCase kThresholdCases[] = {
    // Sens 1: threshold 0.03.
    {"Sens1LumaStepOf8Counts", 1.0f, GreyByte(100), GreyByte(108), true},
    {"Sens1LumaStepOf7DoesNot", 1.0f, GreyByte(100), GreyByte(107), false},
    {"Sens1LumaFallCounts", 1.0f, GreyByte(100), GreyByte(92), true},
    {"Sens1AlphaStepOf10Counts", 1.0f, GreyByte(0, 200), GreyByte(0, 210), true},
    {"Sens1AlphaStepOf9DoesNot", 1.0f, GreyByte(0, 200), GreyByte(0, 209), false},
    // Sens 0: threshold 0.14.
    {"Sens0LumaStepOf36Counts", 0.0f, GreyByte(100), GreyByte(136), true},
    {"Sens0LumaStepOf35DoesNot", 0.0f, GreyByte(100), GreyByte(135), false},
    // 0.8 of an alpha step of 45 bytes reaches 0.14; of 44 it does not.
    {"Sens0AlphaStepOf45Counts", 0.0f, GreyByte(0, 200), GreyByte(0, 155), true},
    {"Sens0AlphaStepOf44DoesNot", 0.0f, GreyByte(0, 200), GreyByte(0, 156), false},
};

class RevealThresholdTest : public GlTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(RevealThresholdTest, ChangeTest) {
  const ThresholdCase& c = GetParam();
  RevealInputs in;
  in.previous = Image(kSize, kSize, c.previous);
  in.current = Image(kSize, kSize, c.current);
  Image out = RunReveal(in, RevealThreshold(c.sens), 0.92f, 1);
  // The change covers every pixel, so either all nine neighbours count or none do, and g is
  // exactly 1 or 0.
  EXPECT_EQ(out.at(kCentre, kCentre).g, c.changed ? 1.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, RevealThresholdTest, ::testing::ValuesIn(kThresholdCases),
                         [](const auto& info) { return std::string(info.param.name); });

using RevealHistoryTest = GlTest;

TEST_F(RevealHistoryTest, ThresholdFollowsSensitivity) {
  EXPECT_NEAR(RevealThreshold(1.0f), 0.03f, 1e-7);
  EXPECT_NEAR(RevealThreshold(0.0f), 0.14f, 1e-7);
}

// Half of a texel's history stays and an eighth spreads two texels out in
// each axis direction, all faded by the decay.
TEST_F(RevealHistoryTest, HistoryFadesAndSpreadsTwoTexelsOut) {
  RevealInputs in;
  in.history.at(kCentre, kCentre).r = 1;
  Image out = RunReveal(in, RevealThreshold(0.6f), 0.92f, 1);
  // 0.46 = 0.5 x 0.92 stays, and 0.115 = 0.125 x 0.92 reaches each texel two out. Neighbours one
  // out and diagonals get nothing.
  EXPECT_NEAR(out.at(kCentre, kCentre).r, 0.46f, 1e-4);
  for (auto [x, y] : {std::pair{2, 4}, {6, 4}, {4, 2}, {4, 6}})
    EXPECT_NEAR(out.at(x, y).r, 0.115f, 1e-4) << "at " << x << "," << y;
  for (auto [x, y] : {std::pair{3, 4}, {5, 4}, {4, 5}, {3, 3}, {6, 6}})
    EXPECT_EQ(out.at(x, y).r, 0.0f) << "at " << x << "," << y;
  EXPECT_EQ(out.at(kCentre, kCentre).g, 0.0f);
}

// Motion stronger than the faded history replaces it; a weaker one does not.
TEST_F(RevealHistoryTest, HistoryIsTheLargerOfRawAndFaded) {
  RevealInputs in;
  in.history = Image(kSize, kSize, {1, 0, 0, 1});
  for (auto [x, y] : FirstOf(3)) in.current.at(x, y) = {1, 1, 1, 1};
  Image out = RunReveal(in, RevealThreshold(0.6f), 0.92f, 1);
  // With history 1 everywhere, the centre keeps 0.5 and gains four eighths before the decay,
  // giving 0.92. This beats the raw 0.104 from three changes. With decay 0.05 the faded history is
  // 0.05, so the raw value wins.
  EXPECT_NEAR(out.at(kCentre, kCentre).g, 0.104f, 1e-3);
  EXPECT_NEAR(out.at(kCentre, kCentre).r, 0.92f, 1e-4);

  Image stronger = RunReveal(in, RevealThreshold(0.6f), 0.05f, 1);
  EXPECT_NEAR(stronger.at(kCentre, kCentre).r, 0.104f, 1e-3);
}

// During warm-up every pixel may differ from an unrelated previous frame:
// no raw motion, the old history only fades.
TEST_F(RevealHistoryTest, WarmZeroOnlyFades) {
  RevealInputs in;
  in.current = Image(kSize, kSize, {1, 1, 1, 1});
  in.history = Image(kSize, kSize, {1, 0, 0, 1});
  // Every pixel differs from previous, yet warm 0 keeps g at 0, and r is the same 0.92 fade as
  // above.
  Image out = RunReveal(in, RevealThreshold(0.6f), 0.92f, 0);
  EXPECT_EQ(out.at(kCentre, kCentre).g, 0.0f);
  EXPECT_NEAR(out.at(kCentre, kCentre).r, 0.92f, 1e-4);
}

}  // namespace
}  // namespace fieldtest
