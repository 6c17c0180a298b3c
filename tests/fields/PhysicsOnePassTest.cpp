// The physics step as the frame pipeline runs it (a preparation pass, then one
// pass writing the physics and spring fields together) against the two-stage
// program it replaced, kept as a test fixture: on a moving field with
// structure up to every edge, each frame from the same inputs, every channel
// of every texel agrees within one half-float step.
#include <algorithm>
#include <cmath>
#include <string>

#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

constexpr int kW = 40;
constexpr int kH = 23;
constexpr float kDt = 1.0f / 60.0f;

// A mask field whose tracking signal moves and has slope at all four edges:
// a soft blob drifting right and up across the left edge (g), over stripes of
// luminance sliding diagonally (a).
Image MovingField(int frame) {
  Image field(kW, kH);
  const float cx = -4.0f + 3.0f * frame;
  const float cy = 2.0f + 1.5f * frame;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float dx = x - cx, dy = y - cy;
      const float blob = std::exp(-(dx * dx + dy * dy) / 60.0f);
      const float stripes = 0.5f + 0.4f * std::sin(0.45f * x + 0.3f * y - 0.8f * frame);
      field.at(x, y) = {blob > 0.5f ? 1.0f : 0.0f, blob, blob, stripes};
    }
  return field;
}

// One half-float step at the larger magnitude of a and b. Magnitudes below
// 1/64 count as 1/64: values that small are differences of terms of about that
// size (the spring velocity adds accelerations times 1/60 s), whose rounding
// they carry.
float HalfStep(float a, float b) {
  const float m = std::max({std::abs(a), std::abs(b), 1.0f / 64.0f});
  return std::ldexp(1.0f, static_cast<int>(std::floor(std::log2(m))) - 10);
}

// Both programs over the same inputs; made once the test's context is current.
class PhysicsRunners {
 public:
  Target field_{kW, kH, Format::kRgba16F};
  Target phys_{kW, kH, Format::kRgba16F};
  Target spring_{kW, kH, Format::kRgba16F};
  Target prepared_{kW, kH, Format::kRgba32F};
  Pass twoStage_{"physics_two_stage.glsl"};
  Pass prep_{"physics_prep.glsl"};
  Pass onePass_{"physics.glsl"};

  // The reference: stage 0 into the spring field, stage 1 into the physics field.
  void RunTwoStage(float warm, Target& physOut, Target& springOut) {
    for (int stage = 0; stage < 2; ++stage) {
      twoStage_.Texture("fieldTex", 0, field_)
          .Texture("physTex", 1, phys_)
          .Texture("physVTex", 2, spring_)
          .Set("fieldTexel", 1.0f / kW, 1.0f / kH)
          .Set("dt", kDt)
          .Set("warm", warm)
          .Set("inertia", 1.3f)
          .Set("stage", static_cast<float>(stage));
      twoStage_.Draw(stage == 0 ? springOut : physOut);
    }
  }

  void RunOnePass(float warm, Target& physOut, Target& springOut) {
    prep_.Texture("fieldTex", 0, field_).Texture("physVTex", 1, spring_).Set("fieldTexel", 1.0f / kW, 1.0f / kH);
    prep_.Draw(prepared_);
    onePass_.Texture("fieldTex", 0, field_)
        .Texture("physTex", 1, phys_)
        .Texture("physVTex", 2, spring_)
        .Texture("prepTex", 3, prepared_)
        .Set("fieldTexel", 1.0f / kW, 1.0f / kH)
        .Set("dt", kDt)
        .Set("warm", warm)
        .Set("inertia", 1.3f);
    onePass_.Draw(physOut, springOut);
  }
};

using PhysicsOnePass = GlTest;

TEST_F(PhysicsOnePass, AgreesWithTheTwoStageProgramEverywhereIncludingTheBorders) {
  PhysicsRunners run;
  Target refPhys(kW, kH, Format::kRgba16F), refSpring(kW, kH, Format::kRgba16F);
  Target newPhys(kW, kH, Format::kRgba16F), newSpring(kW, kH, Format::kRgba16F);
  float largestVelocity = 0.0f;
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    run.field_.Upload(MovingField(frame));
    const float warm = frame < 2 ? 0.0f : 1.0f;
    run.RunTwoStage(warm, refPhys, refSpring);
    run.RunOnePass(warm, newPhys, newSpring);

    const Image want[2] = {refPhys.Read(), refSpring.Read()};
    const Image got[2] = {newPhys.Read(), newSpring.Read()};
    int mismatches = 0;
    for (int which = 0; which < 2; ++which)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const Texel& w = want[which].at(x, y);
          const Texel& g = got[which].at(x, y);
          const float ws[4] = {w.r, w.g, w.b, w.a};
          const float gs[4] = {g.r, g.g, g.b, g.a};
          for (int c = 0; c < 4; ++c)
            if (!(std::abs(gs[c] - ws[c]) <= HalfStep(gs[c], ws[c])) && ++mismatches <= 5)
              ADD_FAILURE() << (which ? "spring" : "physics") << " texel " << x << "," << y << " channel " << c
                            << ": " << gs[c] << " vs " << ws[c];
          if (which == 0) largestVelocity = std::max({largestVelocity, std::abs(w.r), std::abs(w.g)});
        }
    EXPECT_EQ(mismatches, 0);

    // Both go on from the reference's fields, so every frame compares one step.
    run.phys_.Upload(want[0]);
    run.spring_.Upload(want[1]);
  }
  EXPECT_GT(largestVelocity, 0.1f) << "the fixture must make the flow move";
}

}  // namespace
}  // namespace fieldtest
