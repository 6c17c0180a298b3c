// The physics pass, both stages driven with the ping-pong of the frame
// pipeline: body velocity from the mask's flow and the inertial spring.
#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

constexpr int kW = 48;
constexpr int kH = 27;
constexpr float kDt = 1.0f / 60.0f;

// P and V pairs as the frame pipeline keeps them: cleared at creation, two
// warm-up frames; the preparation pass reads F, P[pi] and V[pi] into G and S,
// then one pass writes P[pi ^ 1] and V[pi ^ 1] reading P[pi], V[pi], G and S,
// then pi flips.
class PhysicsPairs {
 public:
  PhysicsPairs(int width = kW, int height = kH)
      : width_(width),
        height_(height),
        prepared_(width, height, Format::kRgba32F),
        spread_(width, height, Format::kRgba16F) {
    for (int k = 0; k < 2; ++k) {
      phys_[k] = std::make_unique<Target>(width, height, Format::kRgba16F);
      spring_[k] = std::make_unique<Target>(width, height, Format::kRgba16F);
    }
  }

  // Replaces the latest physics and spring fields, as if earlier frames had left them.
  void Preload(const Image& phys, const Image& spring, bool warm) {
    phys_[index_]->Upload(phys);
    spring_[index_]->Upload(spring);
    warmUp_ = warm ? 0 : 2;
  }
  void Preload(const Texel& phys, const Texel& spring, bool warm) {
    Preload(Image(width_, height_, phys), Image(width_, height_, spring), warm);
  }

  void Step(const Target& field, float dt, float inertia) {
    prep_.Texture("fieldTex", 0, field)
        .Texture("physVTex", 1, *spring_[index_])
        .Texture("physTex", 2, *phys_[index_])
        .Set("fieldTexel", 1.0f / width_, 1.0f / height_);
    prep_.Draw(prepared_, spread_);
    pass_.Texture("spreadTex", 0, spread_)
        .Texture("physTex", 1, *phys_[index_])
        .Texture("physVTex", 2, *spring_[index_])
        .Texture("prepTex", 3, prepared_)
        .Set("fieldTexel", 1.0f / width_, 1.0f / height_)
        .Set("dt", dt)
        .Set("warm", warmUp_ == 0 ? 1.0f : 0.0f)
        .Set("inertia", inertia);
    pass_.Draw(*phys_[index_ ^ 1], *spring_[index_ ^ 1]);
    index_ ^= 1;
    if (warmUp_ > 0) --warmUp_;
  }

  Image Phys() const { return phys_[index_]->Read(); }
  Image Spring() const { return spring_[index_]->Read(); }

 private:
  int width_;
  int height_;
  Pass prep_{"physics_prep.glsl"};
  Pass pass_{"physics.glsl"};
  Target prepared_;
  Target spread_;
  std::unique_ptr<Target> phys_[2];
  std::unique_ptr<Target> spring_[2];
  int index_ = 0;
  int warmUp_ = 2;
};

// A mask field as the mask and blur passes leave it: r the block, g its small
// blur, b its large blur (not read by the physics), a a mid-grey luminance.
Image BlockField(int left, int bottom, int width, int height) {
  auto inside = [&](int x, int y) {
    x = std::clamp(x, 0, kW - 1);
    y = std::clamp(y, 0, kH - 1);
    return x >= left && x < left + width && y >= bottom && y < bottom + height ? 1.0f : 0.0f;
  };
  auto blur = [&](auto value) {
    float sum = 0, weights = 0;
    for (int i = -4; i <= 4; ++i) {
      float w = std::exp(-i * i / 8.0f);
      sum += w * value(i);
      weights += w;
    }
    return sum / weights;
  };
  Image field(kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      float g = blur([&](int j) { return blur([&](int i) { return inside(x + i, y + j); }); });
      field.at(x, y) = {inside(x, y), g, g, 0.4f * inside(x, y)};
    }
  }
  return field;
}

struct RegionStats {
  float meanVelX = 0, meanVelY = 0, meanDispX = 0, maxAbsDisp = 0;
};

RegionStats Stats(const Image& phys, int left, int bottom, int width, int height) {
  RegionStats s;
  int n = 0;
  for (int y = bottom; y < bottom + height; ++y)
    for (int x = left; x < left + width; ++x) {
      const Texel& t = phys.at(x, y);
      s.meanVelX += t.r;
      s.meanVelY += t.g;
      s.meanDispX += t.b;
      ++n;
    }
  s.meanVelX /= n;
  s.meanVelY /= n;
  s.meanDispX /= n;
  for (int y = 0; y < phys.height(); ++y)
    for (int x = 0; x < phys.width(); ++x)
      s.maxAbsDisp = std::max({s.maxAbsDisp, std::abs(phys.at(x, y).b), std::abs(phys.at(x, y).a)});
  return s;
}

// One step from uniform fields: no structure to track, so the velocity is the
// carried-over one and the spring feels only its own state and the clamped
// acceleration. Expected values worked out by hand (keep = exp(-4/60) outside
// the body, exp(-1.5/60) inside; k = 101, d = 0.7 sqrt(101)).
struct StepCase {
  const char* name;
  Texel field, phys, spring;
  bool warm;
  float inertia;
  Texel expectedPhys;
  float expectedSpringX, expectedSpringY;
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

const StepCase kStepCases[] = {
    {"VelocityFadesOutsideTheBody", {0, 0, 0, 0}, {1, -0.5f, 0, 0}, {}, true, 0,
     {0.935507f, -0.467753f, 0, 0}, 0, 0},
    {"VelocityPersistsInsideTheBody", {1, 1, 1, 0.5f}, {1, -0.5f, 0, 0}, {}, true, 0,
     {0.975310f, -0.487655f, 0, 0}, 0, 0},
    {"AccelerationIsLimitedTo6", {0, 0, 0, 0}, {100, -100, 0, 0}, {}, true, 1,
     {93.5507f, -93.5507f, 0.005f, -0.005f}, 0.3f, -0.3f},
    {"InertiaScalesTheKick", {0, 0, 0, 0}, {100, -100, 0, 0}, {}, true, 2,
     {93.5507f, -93.5507f, 0.01f, -0.01f}, 0.6f, -0.6f},
    {"InertiaZeroLeavesTheSpringUnexcited", {0, 0, 0, 0}, {100, -100, 0, 0}, {}, true, 0,
     {93.5507f, -93.5507f, 0, 0}, 0, 0},
    {"DisplacementIsBoundedTo008", {0, 0, 0, 0}, {0, 0, 0.07f, -0.07f}, {30, -30, 0, 0}, true, 1,
     {0, 0, 0.08f, -0.08f}, 26.3647f, -26.3647f},
    {"WarmZeroWritesZeros", {1, 0.7f, 0.6f, 0.3f}, {1, 1, 0.05f, 0.05f}, {2, 2, 0.1f, 0.1f}, false, 1,
     {0, 0, 0, 0}, 0, 0},
};

class PhysicsStepTest : public GlTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PhysicsStepTest, OneStepFromUniformFields) {
  const StepCase& c = GetParam();
  PhysicsPairs physics;
  physics.Preload(c.phys, c.spring, c.warm);
  Target field(Image(kW, kH, c.field), Format::kRgba16F);
  physics.Step(field, kDt, c.inertia);
  Texel p = physics.Phys().at(20, 13);
  Texel v = physics.Spring().at(20, 13);
  auto near = [](float expected) { return 2e-3f * std::max(1.0f, std::abs(expected)); };
  EXPECT_NEAR(p.r, c.expectedPhys.r, near(c.expectedPhys.r));
  EXPECT_NEAR(p.g, c.expectedPhys.g, near(c.expectedPhys.g));
  EXPECT_NEAR(p.b, c.expectedPhys.b, 1e-4);
  EXPECT_NEAR(p.a, c.expectedPhys.a, 1e-4);
  EXPECT_NEAR(v.r, c.expectedSpringX, near(c.expectedSpringX));
  EXPECT_NEAR(v.g, c.expectedSpringY, near(c.expectedSpringY));
  // The spring field always records this frame's tracking inputs.
  EXPECT_NEAR(v.b, c.field.g, 1e-3);
  EXPECT_NEAR(v.a, c.field.a, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsStepTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

using PhysicsTest = GlTest;

// A texel moving alone among still ones keeps only 35 % of its own velocity:
// the rest comes from the neighbourhood, 2.5 texels out, which is still.
TEST_F(PhysicsTest, VelocityIsCarriedMostlyFromTheNeighbourhood) {
  PhysicsPairs physics;
  Image phys(kW, kH);
  phys.at(20, 13) = {1, -1, 0, 0};
  physics.Preload(phys, Image(kW, kH), true);
  Target field(Image(kW, kH), Format::kRgba16F);
  physics.Step(field, kDt, 0.0f);
  Texel t = physics.Phys().at(20, 13);
  EXPECT_NEAR(t.r, 0.35f * 0.935507f, 2e-3);
  EXPECT_NEAR(t.g, -0.35f * 0.935507f, 2e-3);
}

// A body at rest with the spring displaced: no velocity appears, and the
// displacement swings through zero at about 1.5 Hz (the 1.6 Hz spring with
// damping ratio 0.35) with each swing smaller than the last.
TEST_F(PhysicsTest, DisplacementRingsDownAtRest) {
  PhysicsPairs physics;
  physics.Preload({0, 0, 0.05f, -0.03f}, {}, true);
  Target field(Image(kW, kH, {1, 1, 1, 0.4f}), Format::kRgba16F);
  std::vector<float> dx;
  for (int frame = 0; frame < 120; ++frame) {
    physics.Step(field, kDt, 1.0f);
    Texel t = physics.Phys().at(24, 13);
    ASSERT_EQ(t.r, 0.0f);
    ASSERT_EQ(t.g, 0.0f);
    ASSERT_LT(std::abs(t.a), 0.031f);
    dx.push_back(t.b);
  }
  std::vector<int> crossings;
  std::vector<float> swings;
  float swing = 0;
  for (size_t i = 1; i < dx.size(); ++i) {
    swing = std::max(swing, std::abs(dx[i]));
    if ((dx[i - 1] > 0) != (dx[i] > 0)) {
      crossings.push_back(static_cast<int>(i));
      swings.push_back(swing);
      swing = 0;
    }
  }
  ASSERT_GE(crossings.size(), 3u);
  EXPECT_GE(crossings[0], 8);
  EXPECT_LE(crossings[0], 20);
  for (size_t i = 1; i < 3; ++i) {
    int halfPeriod = crossings[i] - crossings[i - 1];
    EXPECT_GE(halfPeriod, 17) << "swing " << i;
    EXPECT_LE(halfPeriod, 23) << "swing " << i;
    EXPECT_LT(swings[i], 0.5f * swings[i - 1]) << "swing " << i;
  }
  EXPECT_LT(std::abs(dx.back()), 1e-3f);
}

constexpr int kBlockW = 12;
constexpr int kBlockH = 10;
constexpr int kBlockBottom = 8;

// A block of mask moving right one texel per frame (1.25 picture widths per
// second) from the first frame, then stopping.
TEST_F(PhysicsTest, BlockMovingRightThenStopping) {
  PhysicsPairs physics;
  int left = 10;
  for (int frame = 0; frame < 14; ++frame, ++left) {
    Image mask = BlockField(left, kBlockBottom, kBlockW, kBlockH);
    Target field(mask, Format::kRgba16F);
    physics.Step(field, kDt, 1.0f);
    Image phys = physics.Phys();
    RegionStats s = Stats(phys, left, kBlockBottom, kBlockW, kBlockH);
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_LE(s.maxAbsDisp, 0.0801f);
    if (frame < 2) {
      // Warm-up: nothing moves yet, but the signal is recorded for the next frame.
      Image spring = physics.Spring();
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          ASSERT_EQ(phys.at(x, y).r, 0.0f);
          ASSERT_EQ(phys.at(x, y).g, 0.0f);
          ASSERT_EQ(phys.at(x, y).b, 0.0f);
          ASSERT_EQ(phys.at(x, y).a, 0.0f);
          ASSERT_EQ(spring.at(x, y).r, 0.0f);
          ASSERT_EQ(spring.at(x, y).g, 0.0f);
          ASSERT_NEAR(spring.at(x, y).b, mask.at(x, y).g, 1e-3);
          ASSERT_NEAR(spring.at(x, y).a, mask.at(x, y).a, 1e-3);
        }
      continue;
    }
    EXPECT_GT(s.meanVelX, 0.4f);
    EXPECT_LT(s.meanVelX, 1.3f);
    EXPECT_LT(std::abs(s.meanVelY), 0.01f * s.meanVelX);
    // The spring lags behind the body as it speeds up to the right.
    EXPECT_LT(s.meanDispX, -0.004f);
  }
  left -= 1;
  EXPECT_GT(Stats(physics.Phys(), left, kBlockBottom, kBlockW, kBlockH).meanVelX, 1.0f);

  // Stopped: the velocity dies away and the displacement swings past zero.
  Target still(BlockField(left, kBlockBottom, kBlockW, kBlockH), Format::kRgba16F);
  float mostForward = 0;
  RegionStats s;
  for (int frame = 0; frame < 30; ++frame) {
    physics.Step(still, kDt, 1.0f);
    s = Stats(physics.Phys(), left, kBlockBottom, kBlockW, kBlockH);
    mostForward = std::max(mostForward, s.meanDispX);
    ASSERT_LE(s.maxAbsDisp, 0.0801f);
  }
  EXPECT_LT(s.meanVelX, 0.01f);
  EXPECT_GT(mostForward, 0.02f);
}

}  // namespace
}  // namespace fieldtest
