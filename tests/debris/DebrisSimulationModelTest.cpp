// One debris frame on the GPU against the CPU model, every channel of every
// plane of all 96 pieces, on small linear fields (bilinear filtering of a
// linear field is exact up to the storage precision the model reproduces).
#include <algorithm>
#include <cmath>
#include <string>

#include "DebrisGlTest.h"
#include "DebrisModelAdapters.h"

namespace kyxtest {
namespace {

using kyxmodel::Storage;

constexpr int kFieldW = 12;
constexpr int kFieldH = 8;
constexpr int kOutW = 24;  // aspect 2.4
constexpr int kOutH = 10;

// Texture coordinates of texel centres.
float U(int x, int w) { return (x + 0.5f) / w; }

// Field values on a grid of 1/1024, which half floats hold exactly, so the
// upload does not round them.
float Q(float v) { return std::round(v * 1024.0f) / 1024.0f; }

struct Fields {
  Picture mask, phys, motion, fx;
};

// A body on the right half (coverage 1 for u > 0.5) whose wide blur rises to
// the right and upwards, moving right and down faster towards its right side;
// motion history grows upwards; the effect output is faint on the left.
Fields MovingBody() {
  Fields f;
  f.mask = Picture::Filled(kFieldW, kFieldH, Rgba{});
  f.phys = f.mask;
  f.motion = f.mask;
  for (int y = 0; y < kFieldH; ++y) {
    for (int x = 0; x < kFieldW; ++x) {
      const float u = U(x, kFieldW), v = U(y, kFieldH);
      f.mask.at(x, y) = {u > 0.5f ? 1.0f : 0.0f, Q(0.2f + 0.8f * u), Q(0.2f + 0.45f * u + 0.15f * v), 0.5f};
      f.phys.at(x, y) = {Q(0.02f + 0.3f * u), Q(0.12f - 0.2f * v), 0, 0};
      f.motion.at(x, y) = {Q(0.1f + 0.8f * v), 0, 0, 0};
    }
  }
  f.fx = Picture::Filled(kOutW, kOutH, Rgba{0.5f, 0.4f, 0.3f, 1.0f});
  for (int y = 0; y < kOutH; ++y)
    for (int x = 0; x < kOutW / 4; ++x) f.fx.at(x, y) = {0.2f, 0.2f, 0.2f, 0.4f};
  return f;
}

// A still body whose wide blur rises up and to the right, so its edge faces
// down just steeply enough to drip (outward normal y about -0.58).
Fields StillBody() {
  Fields f = MovingBody();
  for (int y = 0; y < kFieldH; ++y) {
    for (int x = 0; x < kFieldW; ++x) {
      const float u = U(x, kFieldW), v = U(y, kFieldH);
      f.mask.at(x, y).b = Q(0.2f + 0.56f * u + 0.4f * v);
      f.phys.at(x, y) = {Q(0.01f), Q(-0.01f), 0, 0};
    }
  }
  return f;
}

PieceState Live(const kyx::DebrisMaterial& m, float x, float y, float vx, float vy, float life) {
  PieceState p{};
  p.s0 = {x, y, vx, vy};
  p.s1 = {life, m.mG * 0.9f, 0.3f, 2.0f};
  p.s2 = {(m.mSizeMin + m.mSizeMax) * 0.5f, 12.5f, 0.0f, 1.2f};
  p.s3 = {0.0f, -0.8f, 0.4f, 1.5f};
  return p;
}

// Twenty-eight live pieces, one for each path of the live update and pairs
// either side of its cut-offs; the other 68 are dead and try to be born.
DebrisState LivePieces(const kyx::DebrisMaterial& m) {
  DebrisState s{};
  const float mid = (m.mSizeMin + m.mSizeMax) * 0.5f;
  s[0] = Live(m, 0.3f, 0.6f, 0.2f, 0.5f, 0.7f);  // free flight in depth
  s[0].s3 = {0.5f, -0.8f, 0.4f, 1.5f};
  s[1] = Live(m, 0.7f, 0.5f, 0.8f, -0.2f, 0.5f);  // into the body
  s[1].s3.r = 0.1f;
  s[2] = Live(m, 0.75f, 0.45f, -0.5f, 0.1f, 0.5f);  // leaving the body: pushed out only
  s[3] = Live(m, 0.7f, 0.6f, 0.8f, 0.0f, 0.99f);    // too young to collide
  s[4] = Live(m, 0.8f, 0.4f, 0.8f, 0.0f, 0.5f);     // too deep to collide
  s[4].s3.r = -0.29f;
  s[5] = Live(m, 0.2f, 0.02f, 0.1f, -1.0f, 0.6f);  // floor, hard bounce
  s[5].s1.g = 4.9f;
  s[5].s3 = {0.0f, 0.0f, 2.0f, 2.0f};
  s[6] = Live(m, 0.3f, 0.025f, 0.3f, -0.1f, 0.6f);  // floor, settles
  s[6].s1.g = 4.9f;
  s[7] = Live(m, 0.4f, 0.01f, 0.3f, 0.5f, 0.6f);  // on the floor, rising
  s[7].s1.g = 4.9f;
  s[7].s3.b = -1.2f;
  s[8] = Live(m, 0.001f, 0.7f, -0.5f, 0.0f, 0.6f);  // left side
  s[9] = Live(m, 0.999f, 0.7f, 0.5f, 0.2f, 0.6f);   // right side
  s[10] = Live(m, 0.4f, 1.349f, 0.0f, 3.0f, 0.6f);  // leaves at the top
  s[11] = Live(m, 0.4f, 1.3f, 0.0f, 1.2f, 0.6f);    // stays just below the top
  s[12] = Live(m, 0.3f, 0.5f, 0.0f, 0.0f, 0.003f);  // runs out of life
  s[13] = Live(m, 0.3f, 0.4f, 0.1f, 0.1f, 0.8f);    // stored life scale 0.05 counts as 1
  s[13].s2.a = 0.05f;
  s[14] = Live(m, 0.2f, 0.8f, 0.0f, 0.0f, 0.8f);  // towards the camera limit
  s[14].s3 = {-1.09f, -5.0f, 0.0f, 0.0f};
  s[15] = Live(m, 0.2f, 0.9f, 0.0f, 0.0f, 0.8f);  // away to the far limit
  s[15].s3 = {2.99f, 5.0f, 0.0f, 0.0f};
  s[16] = Live(m, 0.1f, 0.5f, 0.4f, 0.4f, 0.8f);  // big: longest time constant
  s[16].s2.r = mid * 3.5f;
  s[17] = Live(m, 0.15f, 0.5f, 0.4f, 0.4f, 0.8f);  // tiny: shortest time constant
  s[17].s2.r = mid * 0.2f;
  s[18] = Live(m, 0.45f, 0.01f, 0.0f, -0.2f, 0.8f);  // too light for the floor
  s[18].s1.g = 0.04f;
  s[19] = Live(m, 1.19f, 0.5f, 0.5f, 0.0f, 0.8f);  // leaves right (when nothing collides)
  s[19].s1.g = 0.0f;
  s[20] = Live(m, 0.72f, 0.35f, 0.8f, 0.0f, 1.0f - 0.09f / m.mLife);  // just old enough to collide
  // Pairs either side of a cut-off.
  s[21] = Live(m, 0.12f, 0.01f, 0.0f, -0.2f, 0.8f);  // just heavy enough for the floor
  s[21].s1.g = 0.052f;
  s[22] = Live(m, 0.18f, 0.01f, 0.0f, -0.2f, 0.8f);  // just too light for it
  s[22].s1.g = 0.048f;
  s[23] = Live(m, 0.503f, 0.3f, 0.0f, 0.0f, 0.5f);  // body coverage just above a half: pushed
  s[24] = Live(m, 0.497f, 0.3f, 0.0f, 0.0f, 0.5f);  // just below: left alone
  s[25] = Live(m, 0.3f, 0.75f, 0.1f, 0.1f, 0.8f);   // stored life scale 0.11 is kept
  s[25].s2.a = 0.11f;
  s[26] = Live(m, 0.35f, 0.75f, 0.1f, 0.1f, 0.8f);  // 0.09 counts as 1
  s[26].s2.a = 0.09f;
  s[27] = Live(m, 0.4f, 0.75f, 0.1f, 0.1f, 0.0005f);  // the least life still moves, then dies
  return s;
}

struct SimulationCase {
  const char* label;
  Row row;
  bool still;
  unsigned frame;
  FrameInputs in;
};

FrameInputs Inputs(float dt, float amount, float inertia, float collide, float ground, bool useMotion) {
  FrameInputs in;
  in.dt = dt;
  in.amount = amount;
  in.inertia = inertia;
  in.collide = collide;
  in.ground = ground;
  in.useMotion = useMotion;
  return in;
}

// The step integrates drag with 1 - exp(-dt / tau), which for dt / tau near
// 1e-3 keeps only about 13 of the 24 bits of a float (a 2-ulp exp error
// becomes ~2e-4 of the term, itself at most ~0.1 per frame); everything else
// is a few ulps of values up to ~20.
bool Close(float gpu, float model) { return std::fabs(gpu - model) <= 3e-5f + 3e-5f * std::fabs(model); }

// Counts the channels of piece i where the program and the model disagree,
// reporting the first dozen of a test.
// One frame from `before`, by the program on the rig and by the model, over
// the same fields (the model reads them as the rig stores them).
struct StepResults {
  DebrisState gpu;
  DebrisState model;
};
StepResults StepBoth(DebrisRig& rig, const kyx::DebrisMaterial& m, const Fields& fields, const DebrisState& before,
                     unsigned frame, const FrameInputs& in) {
  rig.SetMaterial(m);
  rig.SetMaskField(fields.mask);
  rig.SetPhysicsField(fields.phys);
  rig.SetMotionField(fields.motion);
  rig.SetEffectOutput(fields.fx);
  StepResults results;
  results.gpu = RunOneFrame(rig, before, frame, in);

  const kyxmodel::SampledTexture mask = AsTexture(fields.mask, Storage::kHalf);
  const kyxmodel::SampledTexture phys = AsTexture(fields.phys, Storage::kHalf);
  const kyxmodel::SampledTexture motion = AsTexture(fields.motion, Storage::kHalf);
  const kyxmodel::SampledTexture fx = AsTexture(fields.fx, Storage::kUnorm8);
  const kyxmodel::SimulationInputs modelIn{&fx,       &mask,    &phys,      &motion,
                                           in.useMotion, in.dt, in.amount, in.inertia,
                                           kyxmodel::DebrisSeed(frame), static_cast<float>(kOutW) / kOutH,
                                           SimulationMaterialOf(m, in)};
  results.model = FromModel(kyxmodel::SimulateStep(ToModel(before), modelIn));
  return results;
}

void CompareStates(int i, const DebrisState& gpu, const DebrisState& model, int* mismatches) {
  const Rgba* g[] = {&gpu[i].s0, &gpu[i].s1, &gpu[i].s2, &gpu[i].s3};
  const Rgba* e[] = {&model[i].s0, &model[i].s1, &model[i].s2, &model[i].s3};
  for (int k = 0; k < 4; ++k) {
    const float gv[] = {g[k]->r, g[k]->g, g[k]->b, g[k]->a};
    const float ev[] = {e[k]->r, e[k]->g, e[k]->b, e[k]->a};
    for (int ch = 0; ch < 4; ++ch) {
      if (Close(gv[ch], ev[ch])) continue;
      if (++*mismatches <= 12)
        ADD_FAILURE() << "piece " << i << " s" << k << "." << "rgba"[ch] << ": program " << gv[ch] << ", model "
                      << ev[ch];
    }
  }
}

// A shader compiler may fold a hash argument x * c1, scaled inside the hash
// by c2, into x * (c1 * c2); the two round differently for some x, and the
// hash then gives another value. Which one a GPU uses is its own choice, so
// a birth is compared only when both roundings agree for every such argument.
bool SameWhenFolded(float x, float c1, float c2) {
  const volatile float scaled = x * c1;
  return scaled * c2 == x * (c1 * c2);
}

bool BirthHashesAreDefinite(int i, float seed) {
  const float fi = static_cast<float>(i);
  return SameWhenFolded(fi, 3.0f, 456.21f) && SameWhenFolded(seed, 1.1f, 456.21f) &&
         SameWhenFolded(seed, 0.7f, 123.34f) && SameWhenFolded(seed, 2.3f, 456.21f);
}

using DebrisSimulationModel = DebrisGlTest;

TEST_F(DebrisSimulationModel, OneFrameMatchesTheModelInEveryChannel) {
  // Frames whose seed rounds the same whether or not a compiler folds the
  // hash's constant products (see BirthHashesAreDefinite).
  const SimulationCase cases[] = {
      {"Solid on a moving body", kSolid, false, 5, Inputs(1.0f / 60, 1.0f, 1.0f, 1.0f, 1.0f, true)},
      {"Water dripping from a still body", kWater, true, 9, Inputs(1.0f / 60, 1.0f, 1.0f, 1.0f, 1.0f, true)},
      {"Water on a moving body", kWater, false, 18, Inputs(1.0f / 60, 0.9f, 1.0f, 1.0f, 1.0f, true)},
      {"Gas Fire, half inertia and Collide, no motion field", kGasFire, false, 25,
       Inputs(1.0f / 30, 0.4f, 0.5f, 0.5f, 1.0f, false)},
      {"Light, no ground", kLight, false, 40, Inputs(1.0f / 144, 0.7f, 1.0f, 1.0f, 0.0f, true)},
      {"Fragment after the frame count wraps", kFragment, false, 9974, Inputs(1.0f / 60, 1.0f, 1.2f, 1.0f, 1.0f, true)},
      {"Sparks", kSparks, false, 78, Inputs(1.0f / 60, 0.6f, 1.0f, 1.0f, 1.0f, true)},
      {"Leaf Paper, Collide 0", kLeafPaper, false, 102, Inputs(1.0f / 50, 1.0f, 1.0f, 0.0f, 1.0f, true)},
  };
  for (const SimulationCase& c : cases) {
    SCOPED_TRACE(c.label);
    const kyx::DebrisMaterial& m = Material(c.row);
    const Fields fields = c.still ? StillBody() : MovingBody();
    const DebrisState before = LivePieces(m);
    const auto [gpu, model] = StepBoth(rig(), m, fields, before, c.frame, c.in);
    const float seed = kyxmodel::DebrisSeed(c.frame);

    int born = 0, mismatches = 0, compared = 0;
    for (int i = 0; i < kPieces; ++i) {
      if (before[i].life() <= 0.0f && !BirthHashesAreDefinite(i, seed)) continue;
      ++compared;
      born += model[i].spawned() ? 1 : 0;
      CompareStates(i, gpu, model, &mismatches);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(born, 3) << "the fixture exercises births";
    EXPECT_GT(compared, 60) << "pieces left out for their hash rounding";
  }
}

// A body covering the whole field, still or moving at one speed everywhere,
// whose wide blur is a plane: every look-up inside it sees the same outward
// normal. Slopes per texel are multiples of 1/1024, so half floats hold the
// field exactly and the normal is known to the model's precision.
Fields PlaneBody(int slopeX, int slopeY, float bodySpeed) {
  Fields f;
  f.mask = Picture::Filled(kFieldW, kFieldH, Rgba{});
  for (int y = 0; y < kFieldH; ++y)
    for (int x = 0; x < kFieldW; ++x)
      f.mask.at(x, y) = {1.0f, 0.5f, 0.5f + (slopeX * (x - 5.5f) + slopeY * (y - 3.5f)) / 1024.0f, 0.5f};
  f.phys = Picture::Filled(kFieldW, kFieldH, Rgba{0.0f, Q(bodySpeed / 1.6f), 0.0f, 0.0f});
  f.motion = Picture::Filled(kFieldW, kFieldH, Rgba{1.0f, 0.0f, 0.0f, 0.0f});
  f.fx = Picture::Filled(kOutW, kOutH, Rgba{0.5f, 0.4f, 0.3f, 1.0f});
  return f;
}

enum class Births { kNone, kDrips, kFlung };

// Which random draw a case puts a piece just either side of: the drip draw
// (a drip is let through at 0.25 or below) or the birth draw (births are
// capped at a chance of 0.95).
enum class Draw { kNone, kDrip, kBirthCap };

struct GateCase {
  const char* label;
  int slopeX, slopeY;  // outward normal y = -slopeY * 8 / |(slopeX * 12, slopeY * 8)|
  float bodySpeed;     // frame heights per second
  Births births;
  Draw draw = Draw::kNone;
};

// A frame on which one piece draws just inside the cut-off and another just
// outside it, both with hashes every compiler rounds alike. The hashes are
// the model's; the program must draw the same.
struct DrawnPieces {
  unsigned frame = 0;
  int inside = -1, outside = -1;
};

DrawnPieces FindDrawnPieces(Draw draw) {
  DrawnPieces found;
  for (unsigned frame = 1; frame < 5000; ++frame) {
    const float seed = kyxmodel::DebrisSeed(frame);
    int inside = -1, outside = -1;
    for (int i = 0; i < kPieces; ++i) {
      if (!BirthHashesAreDefinite(i, seed)) continue;
      const float birth = kyxmodel::DebrisHash(static_cast<float>(i), seed);
      const float value = draw == Draw::kDrip ? kyxmodel::DebrisHash(i + 3.0f, seed * 2.3f) : birth;
      if (draw == Draw::kDrip && birth > 0.9f) continue;
      const float cut = draw == Draw::kDrip ? 0.25f : 0.95f;
      if (value > cut - 0.017f && value < cut - 0.003f) inside = i;
      if (value > cut + 0.003f && value < cut + 0.017f) outside = i;
    }
    if (inside >= 0 && outside >= 0) return {frame, inside, outside};
  }
  return found;
}

TEST_F(DebrisSimulationModel, BirthsEitherSideOfTheDripAndSpeedCutOffs) {
  const GateCase cases[] = {
      {"still, edge facing 0.561 down: drips", 60, 61, 0.04f, Births::kDrips},
      {"still, edge facing 0.542 down: nothing", 60, 58, 0.04f, Births::kNone},
      {"facing 0.7 down at speed 0.145: drips", 60, 88, 0.145f, Births::kDrips},
      {"facing 0.7 down at speed 0.155: flung", 60, 88, 0.155f, Births::kFlung},
      {"facing up at speed 0.145: nothing", 60, -28, 0.145f, Births::kNone},
      {"facing up at speed 0.155: flung", 60, -28, 0.155f, Births::kFlung},
      {"still, facing 0.7 down, drip draws either side of 0.25", 60, 88, 0.04f, Births::kDrips, Draw::kDrip},
      {"facing up at speed 0.3, birth draws either side of 0.95", 60, -28, 0.3f, Births::kFlung, Draw::kBirthCap},
  };
  const kyx::DebrisMaterial& m = Material(kWater);
  const FrameInputs frameIn = Inputs(1.0f / 60, 1.0f, 1.0f, 1.0f, 1.0f, true);
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Fields fields = PlaneBody(c.slopeX, c.slopeY, c.bodySpeed);
    DrawnPieces drawn{9, -1, -1};
    if (c.draw != Draw::kNone) {
      drawn = FindDrawnPieces(c.draw);
      ASSERT_GE(drawn.inside, 0) << "no frame puts draws either side of the cut-off";
    }
    const unsigned frame = drawn.frame;
    const auto [gpu, model] = StepBoth(rig(), m, fields, DebrisState{}, frame, frameIn);
    const float seed = kyxmodel::DebrisSeed(frame);

    int drips = 0, flung = 0, mismatches = 0;
    for (int i = 0; i < kPieces; ++i) {
      if (!BirthHashesAreDefinite(i, seed)) continue;
      // Within half a texel of the border the field is clamped and its normal
      // differs, so only births inside it tell what the plane's edge gives.
      const float u = model[i].s0.r, v = model[i].s0.g;
      const bool inside = u > 0.6f / kFieldW && u < 1.0f - 0.6f / kFieldW && v > 0.6f / kFieldH && v < 1.0f - 0.6f / kFieldH;
      if (model[i].spawned() && inside) {
        const bool drip = model[i].s0.b == 0.0f && model[i].s0.a == -0.05f;
        (drip ? drips : flung) += 1;
      }
      CompareStates(i, gpu, model, &mismatches);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(drips > 0, c.births == Births::kDrips) << drips << " drips";
    EXPECT_EQ(flung > 0, c.births == Births::kFlung) << flung << " flung";
    if (c.draw != Draw::kNone) {
      EXPECT_TRUE(model[drawn.inside].spawned()) << "piece " << drawn.inside << " on frame " << frame;
      EXPECT_FALSE(model[drawn.outside].spawned()) << "piece " << drawn.outside << " on frame " << frame;
    }
  }
}

// Pieces inside a plane body moving at one speed, each meeting it with a
// normal speed of 0.005 either way plus a sliding part: only the one moving
// into the body bounces and loses some of its slide to friction. Without
// drag, gravity or random kicks the velocity reaching the collision is the
// one written, to a few parts in 10^5.
TEST_F(DebrisSimulationModel, CollisionOnlyForPiecesMovingIntoTheBody) {
  kyx::DebrisMaterial m = Material(kSolid);
  m.mTau = 1000.0f;
  m.mTurb = 0.0f;
  const Fields fields = PlaneBody(60, 30, 0.1f);
  const float aspect = static_cast<float>(kOutW) / kOutH;
  // Normal pointing into the body in aspect space, from the plane's slopes per texture unit.
  const float gx = 60.0f * kFieldW / aspect, gy = 30.0f * kFieldH, len = std::hypot(gx, gy);
  const float nx = -gx / len, ny = -gy / len;
  const float bx = 0.0f, by = Q(0.1f / 1.6f) * 1.6f;
  DebrisState before{};
  const float normalSpeeds[] = {-0.005f, 0.005f};
  for (int k = 0; k < 2; ++k) {
    const float vn = normalSpeeds[k];
    // Relative velocity in aspect space: a slide along the surface plus vn along n.
    const float rx = 0.3f * -ny + vn * nx, ry = 0.3f * nx + vn * ny;
    PieceState& p = before[k];
    p.s0 = {0.4f + 0.2f * k, 0.5f, (bx + rx) / aspect, by + ry};
    p.s1 = {0.5f, 0.0f, 0.3f, 2.0f};
    p.s2 = {(m.mSizeMin + m.mSizeMax) * 0.5f, 12.5f, 0.0f, 1.2f};
    p.s3 = {0.0f, 0.0f, 0.4f, 1.5f};
  }
  const unsigned frame = 9;
  const FrameInputs frameIn = Inputs(1.0f / 60, 0.0f, 1.0f, 1.0f, 1.0f, true);
  const auto [gpu, model] = StepBoth(rig(), m, fields, before, frame, frameIn);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(normalSpeeds[k]);
    const Rgba* g[] = {&gpu[k].s0, &gpu[k].s1, &gpu[k].s2, &gpu[k].s3};
    const Rgba* e[] = {&model[k].s0, &model[k].s1, &model[k].s2, &model[k].s3};
    for (int j = 0; j < 4; ++j) {
      const float gv[] = {g[j]->r, g[j]->g, g[j]->b, g[j]->a};
      const float ev[] = {e[j]->r, e[j]->g, e[j]->b, e[j]->a};
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(Close(gv[ch], ev[ch])) << "s" << j << "." << "rgba"[ch] << ": program " << gv[ch] << ", model "
                                           << ev[ch];
    }
  }
  // The bounce keeps (1 - friction) of the slide; the piece moving out keeps all of it.
  const float slideIn = std::hypot(model[0].s0.b * aspect - bx, model[0].s0.a - by);
  const float slideOut = std::hypot(model[1].s0.b * aspect - bx, model[1].s0.a - by);
  EXPECT_LT(slideIn, 0.29f);
  EXPECT_NEAR(slideOut, std::hypot(0.3f, 0.005f), 1e-3f);
}

}  // namespace
}  // namespace kyxtest
