// The physics pass against a processor model of its step written from the
// definition of the formulas, every texel and every channel of both fields:
// on a small field with structure to track, and over a moving field with
// structure up to every edge, frame after frame.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>

#include "models/PhysicsModel.h"
#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

using model::Grid;
using model::V4;

Image ToImage(const Grid& grid) {
  Image image(grid.width(), grid.height());
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) {
      const V4& v = grid.at(x, y);
      image.at(x, y) = {float(v.r), float(v.g), float(v.b), float(v.a)};
    }
  return image;
}

Grid ToGrid(const Image& image) {
  Grid grid(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const Texel& t = image.at(x, y);
      grid.at(x, y) = {t.r, t.g, t.b, t.a};
    }
  return grid;
}

// The one place that knows how the program is driven: the preparation pass,
// then one pass writing both fields from the same three half-float fields, as
// the frame pipeline draws them.
model::PhysicsOutputs RunPhysicsProgram(const model::PhysicsInputs& in) {
  const int w = in.field.width(), h = in.field.height();
  Target field(ToImage(in.field), Format::kRgba16F);
  Target phys(ToImage(in.phys), Format::kRgba16F);
  Target spring(ToImage(in.spring), Format::kRgba16F);
  Target prepared(w, h, Format::kRgba32F);
  Target spread(w, h, Format::kRgba16F);
  Target springOut(w, h, Format::kRgba16F);
  Target physOut(w, h, Format::kRgba16F);
  Pass prep("physics_prep.glsl");
  prep.Texture("fieldTex", 0, field)
      .Texture("physVTex", 1, spring)
      .Texture("physTex", 2, phys)
      .Set("fieldTexel", float(in.texel.x), float(in.texel.y));
  prep.Draw(prepared, spread);
  Pass pass("physics.glsl");
  pass.Texture("spreadTex", 0, spread)
      .Texture("physTex", 1, phys)
      .Texture("physVTex", 2, spring)
      .Texture("prepTex", 3, prepared)
      .Set("fieldTexel", float(in.texel.x), float(in.texel.y))
      .Set("dt", float(in.dt))
      .Set("warm", float(in.warm))
      .Set("inertia", float(in.inertia));
  pass.Draw(physOut, springOut);
  return {ToGrid(springOut.Read()), ToGrid(physOut.Read())};
}

constexpr int kW = 12;
constexpr int kH = 8;

// Fields with structure of every strength, so that each step of the pass
// matters somewhere: the signal's contrast grows to the right (the window's
// structure runs from untrackable to fully trusted), the old signal's lag
// grows upwards (flows from below the noise floor to beyond the clamp),
// velocities are gentle in the lower half and rough in the upper, and
// displacements reach past the limit. Values are stored as the half-float
// targets hold them.
model::PhysicsInputs Fixture(double dt, double warm, double inertia) {
  model::PhysicsInputs in;
  in.field = Grid(kW, kH);
  in.phys = Grid(kW, kH);
  in.spring = Grid(kW, kH);
  in.texel = {1.0 / kW, 1.0 / kH};
  in.dt = dt;
  in.warm = warm;
  in.inertia = inertia;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double contrast = 0.2 + 3.0 * x / (kW - 1);
      const double body = 0.5 + 0.5 * contrast * std::sin(1.9 * x + 0.4) * std::cos(1.7 * y - 0.5);
      const double luma = 0.5 + 0.5 * contrast * std::cos(2.3 * x - 1.1 * y);
      const double lag = 1e-3 * std::pow(10.0, 3.0 * y / (kH - 1)) * std::sin(2.1 * x - 1.3 * y + 0.5);
      const double rough = y >= kH / 2 ? 1.0 : 0.0;
      V4 f{body > 0.5 ? 1.0 : 0.0, body, 0.8 * body, luma};
      V4 p{0.3 * std::sin(0.7 * x + 0.3 * y) + rough * 1.4 * std::sin(2.7 * x),
           0.2 * std::cos(0.5 * x - 0.9 * y) + rough * 0.9 * std::cos(1.9 * x + y),
           0.085 * std::sin(1.1 * x + 2.3 * y), 0.07 * std::cos(0.6 * x + 1.4 * y)};
      V4 s{1.2 * std::cos(0.8 * x - 0.4 * y), 0.9 * std::sin(0.3 * x + 1.2 * y), body - lag,
           luma + 2.0 * lag * std::cos(1.7 * y)};
      for (V4* v : {&f, &p, &s})
        *v = {model::ToHalf(v->r), model::ToHalf(v->g), model::ToHalf(v->b), model::ToHalf(v->a)};
      in.field.at(x, y) = f;
      in.phys.at(x, y) = p;
      in.spring.at(x, y) = s;
    }
  }
  return in;
}

struct Case {
  const char* name;
  double dt, warm, inertia;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

const Case kCases[] = {
    {"SixtyFramesPerSecond", 1.0 / 60.0, 1.0, 1.0},
    {"SlowFramesStrongInertia", 1.0 / 24.0, 1.0, 1.7},
    {"FastFramesNoInertia", 1.0 / 240.0, 1.0, 0.0},
    {"WarmingUp", 1.0 / 60.0, 0.0, 1.0},
};

class PhysicsModelTest : public GlTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PhysicsModelTest, EveryTexelMatchesTheModel) {
  const model::PhysicsInputs in = Fixture(GetParam().dt, GetParam().warm, GetParam().inertia);
  const model::PhysicsOutputs expected = model::PhysicsStep(in);
  const model::PhysicsOutputs actual = RunPhysicsProgram(in);
  const char* channels = "rgba";
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 4; ++c) {
        for (const auto& [what, want, got] : {std::tuple{"spring", &expected.spring, &actual.spring},
                                              std::tuple{"physics", &expected.phys, &actual.phys}}) {
          const double e = want->at(x, y)[c];
          // The target stores half floats; the program works in single precision.
          const double tolerance = model::HalfSpacing(e) + 2e-5 * (1.0 + std::abs(e));
          EXPECT_NEAR(got->at(x, y)[c], e, tolerance)
              << what << " field, texel " << x << "," << y << " channel " << channels[c];
        }
      }
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsModelTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A mask field whose tracking signal moves and has slope at all four edges:
// a soft blob drifting right and up across the left edge (g), over stripes of
// luminance sliding diagonally (a), as the half-float target holds it.
Grid MovingField(int frame, int w, int h) {
  Grid field(w, h);
  const double cx = -4.0 + 3.0 * frame;
  const double cy = 2.0 + 1.5 * frame;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - cx, dy = y - cy;
      const double blob = model::ToHalf(std::exp(-(dx * dx + dy * dy) / 60.0));
      const double stripes = model::ToHalf(0.5 + 0.4 * std::sin(0.45 * x + 0.3 * y - 0.8 * frame));
      field.at(x, y) = {blob > 0.5 ? 1.0 : 0.0, blob, blob, stripes};
    }
  return field;
}

using PhysicsModelOverFrames = GlTest;

// Each frame goes on from the fields the program wrote, so every frame
// compares one step; the first two warm up.
TEST_F(PhysicsModelOverFrames, AMovingFieldMatchesTheModelEverywhereIncludingTheBorders) {
  constexpr int kMovingW = 40, kMovingH = 23;
  model::PhysicsInputs in;
  in.phys = Grid(kMovingW, kMovingH);
  in.spring = Grid(kMovingW, kMovingH);
  in.texel = {1.0 / kMovingW, 1.0 / kMovingH};
  in.inertia = 1.3;
  double largestVelocity = 0.0;
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    in.field = MovingField(frame, kMovingW, kMovingH);
    in.warm = frame < 2 ? 0.0 : 1.0;
    const model::PhysicsOutputs expected = model::PhysicsStep(in);
    const model::PhysicsOutputs actual = RunPhysicsProgram(in);
    int mismatches = 0;
    for (int y = 0; y < kMovingH; ++y)
      for (int x = 0; x < kMovingW; ++x)
        for (int c = 0; c < 4; ++c)
          for (const auto& [what, want, got] : {std::tuple{"spring", &expected.spring, &actual.spring},
                                                std::tuple{"physics", &expected.phys, &actual.phys}}) {
            const double e = want->at(x, y)[c];
            const double tolerance = model::HalfSpacing(e) + 2e-5 * (1.0 + std::abs(e));
            if (!(std::abs(got->at(x, y)[c] - e) <= tolerance) && ++mismatches <= 5)
              ADD_FAILURE() << what << " field, texel " << x << "," << y << " channel " << "rgba"[c] << ": program "
                            << got->at(x, y)[c] << ", model " << e;
          }
    EXPECT_EQ(mismatches, 0);
    for (int y = 0; y < kMovingH; ++y)
      for (int x = 0; x < kMovingW; ++x)
        largestVelocity = std::max({largestVelocity, std::abs(actual.phys.at(x, y).r), std::abs(actual.phys.at(x, y).g)});
    in.phys = actual.phys;
    in.spring = actual.spring;
  }
  EXPECT_GT(largestVelocity, 0.1) << "the fixture must make the flow move";
}

}  // namespace
}  // namespace fieldtest
