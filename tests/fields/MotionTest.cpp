// The motion field, as the mask pass writes it beside the raw mask: raw motion
// from luminance change, the fading and spreading history, and the warm-up of
// its pair.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "fields/MotionStage.h"
#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

constexpr int kFieldW = 32;
constexpr int kFieldH = 18;
constexpr float kGreyLuma = Byte(128);

Image Grey(int level, int alpha = 255) {
  return Image(2 * kFieldW, 2 * kFieldH, {Byte(level), Byte(level), Byte(level), Byte(alpha)});
}

// The motion pair as the frame pipeline keeps it: cleared at creation, two
// warm-up frames, each frame writing the other member and flipping.
class MotionPair {
 public:
  MotionPair() {
    for (auto& m : pair_) m = std::make_unique<Target>(kFieldW, kFieldH, Format::kRgba16F);
  }

  // Replaces the latest motion field, as if earlier frames had left it.
  void Preload(const Image& field) {
    pair_[index_]->Upload(field);
    warmUp_ = 0;
  }

  Image Frame(const Image& input, float sens, float decay) {
    Target picture(input, Format::kRgba8);
    pass_.Texture("inputTexture", 0, picture)
        .Texture("prevTex", 1, *pair_[index_])
        .Set("maxUV", 1, 1)
        .Set("fieldTexel", 1.0f / kFieldW, 1.0f / kFieldH)
        .Set("sens", sens)
        .Set("decay", decay)
        .Set("warm", warmUp_ == 0 ? 1.0f : 0.0f);
    pass_.Draw(rawMask_, *pair_[index_ ^ 1]);
    index_ ^= 1;
    if (warmUp_ > 0) --warmUp_;
    return pair_[index_]->Read();
  }

 private:
  Pass pass_{"mask.glsl", kyx::MotionStage::MaskProgramDefines()};
  Target rawMask_{kFieldW, kFieldH, Format::kRgba16F};
  std::unique_ptr<Target> pair_[2];
  int index_ = 0;
  int warmUp_ = 2;
};

float MaxOf(const Image& image, float Texel::*channel) {
  float m = image.at(0, 0).*channel;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) m = std::max(m, image.at(x, y).*channel);
  return m;
}

float MinOf(const Image& image, float Texel::*channel) {
  float m = image.at(0, 0).*channel;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) m = std::min(m, image.at(x, y).*channel);
  return m;
}

struct DecayCase {
  const char* name;
  double frameStep;
  int framesStillAbove;  // history still above 0.01 after this many frames
  int framesBelow;       // and below it after this many
  friend void PrintTo(const DecayCase& c, std::ostream* os) { *os << c.name; }
};

const DecayCase kDecayCases[] = {
    {"At60Fps", 1.0 / 60, 50, 56},
    {"At30Fps", 1.0 / 30, 25, 28},
};

class MotionDecayTest : public GlTest, public ::testing::WithParamInterface<DecayCase> {};

// A still picture under a full history: nothing new moves, the history fades
// by the per-second rate of Motion_Decay 0.92 whatever the frame rate.
TEST_P(MotionDecayTest, FullHistoryFadesOnAStillPicture) {
  const DecayCase& c = GetParam();
  MotionPair motion;
  motion.Preload(Image(kFieldW, kFieldH, {1, 0, kGreyLuma, 1}));
  float decay = MotionDecay(0.92, c.frameStep);
  Image field;
  for (int frame = 1; frame <= c.framesBelow; ++frame) {
    field = motion.Frame(Grey(128), 0.6f, decay);
    ASSERT_EQ(MaxOf(field, &Texel::g), 0.0f) << "raw motion on a still picture, frame " << frame;
    if (frame == c.framesStillAbove) EXPECT_GT(MinOf(field, &Texel::r), 0.01f) << "faded too early";
  }
  EXPECT_LT(MaxOf(field, &Texel::r), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionDecayTest, ::testing::ValuesIn(kDecayCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ThresholdCase {
  const char* name;
  float sens;
  float change;  // current luminance minus the stored one
  float expectedRaw;
  friend void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }
};

const ThresholdCase kThresholdCases[] = {
    {"Sens1BelowThreshold", 1.0f, 0.011f, 0.0f},
    {"Sens1FullAt005", 1.0f, 0.05f, 1.0f},
    {"Sens1FallCountsLikeRise", 1.0f, -0.06f, 1.0f},
    {"Sens0BelowThreshold", 0.0f, 0.139f, 0.0f},
    {"Sens0HalfwayAt0255", 0.0f, 0.255f, 0.5f},
    {"Sens0FullAt037", 0.0f, 0.37f, 1.0f},
    {"DefaultSensIgnoresSmallChange", 0.6f, 0.06f, 0.0f},
    {"DefaultSensFullAt018", 0.6f, 0.18f, 1.0f},
};

class MotionThresholdTest : public GlTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(MotionThresholdTest, RawMotionFromLuminanceChange) {
  const ThresholdCase& c = GetParam();
  MotionPair motion;
  motion.Preload(Image(kFieldW, kFieldH, {0, 0, kGreyLuma - c.change, 1}));
  Image field = motion.Frame(Grey(128), c.sens, 0.92f);
  EXPECT_NEAR(MinOf(field, &Texel::g), c.expectedRaw, 2e-3);
  EXPECT_NEAR(MaxOf(field, &Texel::g), c.expectedRaw, 2e-3);
  EXPECT_NEAR(field.at(5, 5).r, c.expectedRaw, 2e-3) << "history takes the raw motion";
  EXPECT_NEAR(field.at(5, 5).b, kGreyLuma, 1e-3);
  EXPECT_EQ(field.at(5, 5).a, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionThresholdTest, ::testing::ValuesIn(kThresholdCases),
                         [](const auto& info) { return std::string(info.param.name); });

using MotionTest = GlTest;

TEST_F(MotionTest, DecayZeroMakesHistoryTheRawMotion) {
  MotionPair motion;
  motion.Preload(Image(kFieldW, kFieldH, {1, 0, kGreyLuma, 1}));
  Image input = Grey(128);
  for (int y = 0; y < input.height(); ++y)
    for (int x = input.width() / 2; x < input.width(); ++x) input.at(x, y) = {1, 1, 1, 1};

  Image field = motion.Frame(input, 0.6f, MotionDecay(0.0, 1.0 / 60));
  for (int y = 0; y < kFieldH; ++y) {
    for (int x = 0; x < kFieldW; ++x) {
      float expected = x < kFieldW / 2 ? 0.0f : 1.0f;
      ASSERT_NEAR(field.at(x, y).g, expected, 1e-3) << "at " << x << "," << y;
      ASSERT_EQ(field.at(x, y).r, field.at(x, y).g) << "at " << x << "," << y;
    }
  }
}

// The luminance is that of the premultiplied colour: the same white at half
// alpha is a change of one half.
TEST_F(MotionTest, AlphaChangeOfPremultipliedInputCounts) {
  MotionPair motion;
  motion.Preload(Image(kFieldW, kFieldH, {0, 0, 1, 1}));
  Image field = motion.Frame(Grey(128, 128), 1.0f, 0.92f);
  EXPECT_NEAR(MinOf(field, &Texel::g), 1.0f, 1e-3);
  EXPECT_NEAR(field.at(0, 0).b, kGreyLuma, 1e-3);
}

// The first two frames after creation compare against nothing real: they
// write no motion but keep the luminance, so the third compares two frames.
TEST_F(MotionTest, WarmUpStoresLuminanceWithoutMotion) {
  MotionPair motion;
  Image first = motion.Frame(Grey(255), 1.0f, 0.92f);
  EXPECT_EQ(MaxOf(first, &Texel::g), 0.0f);
  EXPECT_EQ(MaxOf(first, &Texel::r), 0.0f);
  EXPECT_NEAR(MinOf(first, &Texel::b), 1.0f, 1e-3);

  Image second = motion.Frame(Grey(0), 1.0f, 0.92f);
  EXPECT_EQ(MaxOf(second, &Texel::g), 0.0f);
  EXPECT_EQ(MaxOf(second, &Texel::r), 0.0f);
  EXPECT_NEAR(MaxOf(second, &Texel::b), 0.0f, 1e-3);

  Image third = motion.Frame(Grey(255), 1.0f, 0.92f);
  EXPECT_NEAR(MinOf(third, &Texel::g), 1.0f, 1e-3);
  EXPECT_NEAR(MinOf(third, &Texel::r), 1.0f, 1e-3);
}

// One texel of history: half of it stays, an eighth spreads to each of the
// four direct neighbours, nothing to the diagonals.
TEST_F(MotionTest, HistorySpreadsToTheFourNeighbours) {
  MotionPair motion;
  Image history(kFieldW, kFieldH, {0, 0, kGreyLuma, 1});
  history.at(16, 9).r = 1;
  motion.Preload(history);
  Image field = motion.Frame(Grey(128), 0.6f, 1.0f);
  EXPECT_NEAR(field.at(16, 9).r, 0.5f, 1e-3);
  for (auto [x, y] : {std::pair{15, 9}, {17, 9}, {16, 8}, {16, 10}})
    EXPECT_NEAR(field.at(x, y).r, 0.125f, 1e-3) << "at " << x << "," << y;
  for (auto [x, y] : {std::pair{15, 8}, {17, 10}, {18, 9}, {16, 11}})
    EXPECT_EQ(field.at(x, y).r, 0.0f) << "at " << x << "," << y;
}

}  // namespace
}  // namespace fieldtest
