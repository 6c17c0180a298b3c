/*
 * Tests one debris simulation step on a GL rig. Each test seeds the piece state, either written
 * directly or cleared to all-dead, then sets a material and the mask, motion, physics or
 * effect-output fields, runs Step with FrameInputs, and reads the state back. Expected values are
 * mostly rebuilt with the same exponential drag as Dragged. The tests use fixed plane slots for
 * each value: s0.b and s0.a are the velocity, s1.r is life, s1.g is gravity, s3.r is depth, s3.g
 * is depth speed and s3.b is tilt.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DebrisGlTest.h"

namespace kyxtest {
namespace {

using DebrisSimulation = DebrisGlTest;

// Every expected value below assumes that one Step advances the simulation by exactly this much
// time.
constexpr float kDt = 1.0f / 60.0f;

// Pieces fill slots 0, 1, 2 and so on in the order given; every other slot stays
// value-initialised, so those pieces are dead.
DebrisState With(std::initializer_list<PieceState> pieces) {
  DebrisState s{};
  int i = 0;
  for (const PieceState& p : pieces) s[i++] = p;
  return s;
}

// Amount 0 means no piece is born, so only the pieces the test wrote move. Collide and ground
// default to fully on.
FrameInputs NoBirths(float collide = 1.0f, float ground = 1.0f) {
  FrameInputs in;
  in.amount = 0.0f;
  in.collide = collide;
  in.ground = ground;
  return in;
}

// Compares raw bytes rather than floats, so a -0.0f or a NaN field makes the piece count as
// non-zero.
bool BitwiseZero(const PieceState& p) {
  static const PieceState zero{};
  return std::memcmp(&p, &zero, sizeof p) == 0;
}

// Velocity after one step of linear drag towards the terminal velocity, for a
// piece of middle size (time constant mTau).
double Dragged(double v, double terminal, const kyx::DebrisMaterial& m) {
  // Example: with mTau 0.5, k = exp(-1/30) ≈ 0.967, so v = 1 with terminal 0 becomes about 0.967
  // after one frame.
  const double k = std::exp(-kDt / m.mTau);
  return terminal + (v - terminal) * k;
}

// Runs `frames` debris frames and returns the state of every piece in the
// frame it was born.
std::vector<PieceState> CollectBirths(DebrisRig& rig, const FrameInputs& in, int frames) {
  std::vector<PieceState> births;
  for (int f = 0; f < frames; ++f) {
    rig.Step(in);
    // spawned() is true only in a piece's birth frame, so each birth is collected once even when
    // the piece lives on.
    for (const PieceState& p : rig.ReadState())
      if (p.spawned()) births.push_back(p);
  }
  return births;
}

TEST_F(DebrisSimulation, StartsWithEveryPieceDeadAndStaysEmptyWithoutAmount) {
  // A freshly made rig holds an all-zero state, before any step has run.
  for (const PieceState& p : rig().ReadState()) EXPECT_TRUE(BitwiseZero(p));

  UseMovingPerformer(1.0f, 1.0f);
  FrameInputs in;
  in.amount = 0.0f;
  for (int f = 0; f < 20; ++f) rig().Step(in);
  for (const PieceState& p : rig().ReadState()) {
    // A stored life scale of 0 counts as 1 and is written back as such;
    // everything else stays zero.
    PieceState rest = p;
    EXPECT_EQ(rest.s2.a, 1.0f);
    rest.s2.a = 0.0f;
    EXPECT_TRUE(BitwiseZero(rest));
  }
}

// kDisc keeps the mask that UseMovingPerformer set. kDeepInside is a flat mask with rgb 1 and
// alpha 0. kEmpty is all zero.
enum class FieldKind { kDisc, kDeepInside, kEmpty };

struct GateCase {
  const char* label;
  float fxAlpha;
  FieldKind field;
  float motion;
  bool useMotion;
  float amount;
  bool expectBirths;
};

TEST_F(DebrisSimulation, BirthNeedsOpaqueOutputMovingSilhouetteEdgeAndAmount) {
  // The cases bracket an output-alpha cut-off between 0.59 and 0.61. They also show that low
  // motion history blocks births only when useMotion is set.
  const GateCase cases[] = {
      {"opaque moving edge", 1.0f, FieldKind::kDisc, 1.0f, true, 1.0f, true},
      {"output alpha 0.55", 0.55f, FieldKind::kDisc, 1.0f, true, 1.0f, false},
      {"output alpha 0.65", 0.65f, FieldKind::kDisc, 1.0f, true, 1.0f, true},
      {"output alpha 0.59", 0.59f, FieldKind::kDisc, 1.0f, true, 1.0f, false},
      {"output alpha 0.61", 0.61f, FieldKind::kDisc, 1.0f, true, 1.0f, true},
      {"deep inside the body", 1.0f, FieldKind::kDeepInside, 1.0f, true, 1.0f, false},
      {"far from the body", 1.0f, FieldKind::kEmpty, 1.0f, true, 1.0f, false},
      {"motion history 0.2", 1.0f, FieldKind::kDisc, 0.2f, true, 1.0f, false},
      {"motion history 0.2 without a motion field", 1.0f, FieldKind::kDisc, 0.2f, false, 1.0f, true},
      {"no amount", 1.0f, FieldKind::kDisc, 1.0f, true, 0.0f, false},
  };
  rig().SetMaterial(Material(kFragment));
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Clearing the state for each case stops one case's pieces from counting as another's births
    // and frees every slot for births.
    rig().WriteState(DebrisState{});
    UseMovingPerformer(1.0f, c.fxAlpha);
    if (c.field == FieldKind::kDeepInside) rig().SetMaskField(FlatField(kFxWidth, kFxHeight, Rgba{1, 1, 1, 0}));
    if (c.field == FieldKind::kEmpty) rig().SetMaskField(FlatField(kFxWidth, kFxHeight, Rgba{}));
    rig().SetMotionField(FlatField(kFxWidth, kFxHeight, Rgba{c.motion, 0, 0, 0}));
    FrameInputs in;
    in.amount = c.amount;
    in.useMotion = c.useMotion;
    const std::vector<PieceState> births = CollectBirths(rig(), in, 6);
    if (c.expectBirths)
      EXPECT_GT(births.size(), 10u);
    else
      EXPECT_EQ(births.size(), 0u);
  }
}

TEST_F(DebrisSimulation, PiecesBreakOffOnlyAtTheEdgeWhereTheOutputIsOpaque) {
  rig().SetMaterial(Material(kSolid));
  UseMovingPerformer(1.0f, 1.0f);
  // Opaque on the left half only.
  Picture fx = FlatEffect(kFxWidth, kFxHeight, 0.9f, 0.5f, 0.2f, 1.0f);
  // The right half gets alpha 0.5, which is below the 0.6 cut-off the gate test finds, so it must
  // shed nothing.
  for (int y = 0; y < kFxHeight; ++y)
    for (int x = kFxWidth / 2; x < kFxWidth; ++x) fx.at(x, y) = Rgba{0.25f, 0.25f, 0.25f, 0.5f};
  rig().SetEffectOutput(fx);
  FrameInputs in;
  in.amount = 1.0f;
  const std::vector<PieceState> births = CollectBirths(rig(), in, 6);
  ASSERT_GT(births.size(), 10u);
  const Disc disc;
  for (const PieceState& p : births) {
    // edge >= 0.35 keeps a birth within 0.065 frame heights of the silhouette.
    EXPECT_LE(std::fabs(disc.Depth(p.x(), p.y())), 0.072f) << p.x() << ", " << p.y();
    // One texel of slack past the middle allows for the half-opaque border texel being sampled.
    EXPECT_LT(p.x(), 0.5f + 1.0f / kFxWidth);
  }
}

struct StillCase {
  Row row;
  bool drips;
};

TEST_F(DebrisSimulation, StillPerformerShedsOnlyDripsAndOnlyWithDrippingMaterials) {
  // Of these rows, only Water and Viscous are expected to drip from a still performer.
  const StillCase cases[] = {{kFragment, false}, {kSolid, false}, {kSparks, false}, {kWater, true}, {kViscous, true}};
  for (const StillCase& c : cases) {
    SCOPED_TRACE(RowName(c.row));
    rig().WriteState(DebrisState{});
    rig().SetMaterial(Material(c.row));
    UseMovingPerformer(0.0f, 1.0f);
    FrameInputs in;
    in.amount = 1.0f;
    // A longer run than the gate test's six frames, so that more than five drips can appear.
    const std::vector<PieceState> births = CollectBirths(rig(), in, 30);
    if (!c.drips) {
      EXPECT_EQ(births.size(), 0u);
      continue;
    }
    EXPECT_GT(births.size(), 5u);
    for (const PieceState& p : births) {
      // A drip starts with exactly zero horizontal speed and a vertical speed of exactly -0.05. No
      // other velocity is allowed.
      EXPECT_EQ(p.vx(), 0.0f);
      EXPECT_EQ(p.vy(), -0.05f);
      EXPECT_EQ(p.z(), 0.0f);
      EXPECT_EQ(p.s3.g, 0.0f) << "a drip does not fly in depth";
      EXPECT_LT(p.y(), 0.4f) << "drips come from the downward-facing part of the silhouette";
    }
  }
}

TEST_F(DebrisSimulation, PiecesBornInOneFrameAreConsistentAcrossTheFourPlanes) {
  const kyx::DebrisMaterial& m = Material(kSolid);
  rig().SetMaterial(m);
  UseMovingPerformer(0.8f, 1.0f);
  FrameInputs in;
  in.amount = 0.5f;
  // Warm-up frames leave a mix of live and dead pieces, so the inspected step covers births,
  // pass-through and updates.
  for (int f = 0; f < 4; ++f) rig().Step(in);

  const DebrisState before = rig().ReadState();
  rig().Step(in);
  const DebrisState after = rig().ReadState();

  int born = 0;
  for (int i = 0; i < kPieces; ++i) {
    SCOPED_TRACE(i);
    const PieceState& p = after[i];
    if (p.spawned()) {
      ++born;
      EXPECT_EQ(before[i].life(), 0.0f) << "only a dead piece is born";
      EXPECT_EQ(p.life(), 1.0f);
      EXPECT_EQ(p.s1.b, 0.0f) << "angle";
      // Birth sizes may stretch from 0.4 times mSizeMin up to 2 times mSizeMax, and s2.a is the
      // life scale, which ranges from 0.6 to 1.4.
      EXPECT_GE(p.size(), m.mSizeMin * 0.4f);
      EXPECT_LE(p.size(), m.mSizeMax * 2.0f);
      EXPECT_GE(p.s2.g, 0.0f);
      EXPECT_LT(p.s2.g, 97.0f);
      EXPECT_GE(p.s2.a, 0.6f);
      EXPECT_LE(p.s2.a, 1.4f);
      EXPECT_EQ(p.z(), 0.0f);
      EXPECT_EQ(p.s3.b, 0.0f) << "tilt";
      EXPECT_LE(std::fabs(Disc{}.Depth(p.x(), p.y())), 0.072f) << "born on the edge";
      EXPECT_GT(p.vx(), 0.0f) << "flung with the body";
    } else if (p.life() == 0.0f && before[i].life() == 0.0f) {
      // A piece that stays dead passes everything else through unchanged.
      EXPECT_EQ(std::memcmp(&p.s0, &before[i].s0, sizeof p.s0), 0);
      EXPECT_EQ(p.s2.r, before[i].s2.r);
      EXPECT_EQ(p.s2.g, before[i].s2.g);
      EXPECT_EQ(p.s2.b, 0.0f);
      EXPECT_EQ(std::memcmp(&p.s3, &before[i].s3, sizeof p.s3), 0);
    } else {
      // Whatever branch a piece takes, s2.b always leaves the step as zero.
      EXPECT_EQ(p.s2.b, 0.0f);
    }
  }
  EXPECT_GT(born, 0);
}

TEST_F(DebrisSimulation, EachStagePassAloneWritesTheSamePlaneAsTheFullFrame) {
  rig().SetMaterial(Material(kGasFire));
  UseMovingPerformer(0.8f, 1.0f);
  FrameInputs in;
  in.amount = 0.6f;
  for (int f = 0; f < 5; ++f) rig().Step(in);

  const DebrisState start = rig().ReadState();
  const unsigned frame = rig().frame();
  rig().Step(in);
  const DebrisState full = rig().ReadState();

  int born = 0;
  // The compared frame must contain births; otherwise the stage that writes birth data would go
  // untested.
  for (const PieceState& p : full) born += p.spawned();
  ASSERT_GT(born, 0) << "the frame should include births";

  for (int stage = 0; stage < 4; ++stage) {
    SCOPED_TRACE(stage);
    rig().WriteState(start);
    // Restores the frame counter so that the lone stage runs as the same frame the full step ran.
    rig().SetFrame(frame);
    rig().RunStageOnly(stage, in);
    const DebrisState alone = rig().ReadNextState();
    for (int i = 0; i < kPieces; ++i) {
      const Rgba* a[] = {&alone[i].s0, &alone[i].s1, &alone[i].s2, &alone[i].s3};
      const Rgba* b[] = {&full[i].s0, &full[i].s1, &full[i].s2, &full[i].s3};
      // Stage n writes plane sn, so only that plane is compared, bit for bit.
      EXPECT_EQ(std::memcmp(a[stage], b[stage], sizeof(Rgba)), 0) << "piece " << i;
    }
  }
}

struct FloorCase {
  float collide;
};

// Every row that falls onto the floor bounces with its own restitution and
// slides with its own friction.
TEST_F(DebrisSimulation, FloorBounceKeepsTheRestitutionShareOfTheImpactSpeed) {
  // An empty mask keeps the body out of the floor test, so only the floor acts.
  rig().SetMaskField(FlatField(kFxWidth, kFxHeight, Rgba{}));
  int rows = 0;
  for (Row row = 0; row < kyx::kDebrisMaterialCount; ++row) {
    const kyx::DebrisMaterial& m = Material(row);
    // Random kicks would blur the one-step sums; the floor catches only real falls.
    if (m.collideScale == 0.0f || m.mG < 0.5f || m.mTurb > 0.0f) continue;
    ++rows;
    rig().SetMaterial(m);
    // The floor always bounces with the full mRest, even at half Collide.
    for (const FloorCase c : {FloorCase{1.0f}, FloorCase{0.5f}}) {
      SCOPED_TRACE(std::string(RowName(row)) + ", Collide " + std::to_string(c.collide));
      // Starts just above the floor, moving down at 1 and right at 0.2, under the row's own
      // gravity.
      PieceState p = LivePiece(m, 0.5f, 0.045f);
      p.s0.b = 0.2f;
      p.s0.a = -1.0f;
      p.s1.r = 0.5f;
      p.s1.g = m.mG;
      p.s3.r = 0.5f;
      rig().WriteState(With({p}));
      rig().Step(NoBirths(c.collide));
      const PieceState q = rig().ReadState()[0];
      // The floor holds a piece's centre half a size above y 0.03, so it rests on its lower edge.
      const float floorY = 0.03f + p.size() * 0.5f;
      EXPECT_FLOAT_EQ(q.y(), floorY);
      // Drag pulls the speed toward the terminal -mG*mTau before impact, then the speed is flipped
      // and scaled by mRest. Example: mG 4.9 and mTau 0.5 give a terminal of -2.45; -1 drags to
      // about -1.05, and mRest 0.5 returns about 0.52.
      const double rebound = -Dragged(-1.0, -m.mG * m.mTau, m) * m.mRest;
      // A rebound at or below 0.06 comes to rest at once.
      EXPECT_NEAR(q.vy(), rebound > 0.06 ? rebound : 0.0, 1e-4);
      // Floor contact multiplies the dragged slide by (1 - 0.7*mFric) and by exp(-6*mFric*dt).
      // Example: mFric 0.5 gives 0.65 × 0.951 ≈ 0.62 of the dragged speed.
      const double slide = Dragged(0.2, 0.0, m) * (1.0 - m.mFric * 0.7) * std::exp(-kDt * 6.0 * m.mFric);
      EXPECT_NEAR(q.vx(), slide, 1e-5);
    }
  }
  EXPECT_GE(rows, 5) << "the rows that fall";
}

// A rebound just slower than 0.06 frame heights per second comes to rest at
// once; one just faster rises again.
TEST_F(DebrisSimulation, ReboundComesToRestOnlyBelowItsCutOff) {
  const kyx::DebrisMaterial& m = Material(kSolid);
  rig().SetMaterial(m);
  rig().SetMaskField(FlatField(kFxWidth, kFxHeight, Rgba{}));
  // The terminal speed for the gravity of 4.9 that is written into s1.g below.
  const double terminal = -4.9 * m.mTau;
  const double k = std::exp(-kDt / m.mTau);
  // The two rebounds straddle the 0.06 cut-off by 5% on each side.
  for (const double rebound : {0.063, 0.057}) {
    SCOPED_TRACE(rebound);
    // The speed before this frame's drag that meets the floor at -rebound / mRest.
    const double impact = -rebound / m.mRest;
    PieceState p = LivePiece(m, 0.5f, 0.0408f);
    p.s0.b = 0.0f;
    // Inverts one frame of drag, terminal + (v - terminal)·k = impact, so the piece reaches the
    // floor at exactly impact.
    p.s0.a = static_cast<float>(terminal + (impact - terminal) / k);
    p.s1.r = 0.5f;
    p.s1.g = 4.9f;
    p.s3.r = 0.5f;
    rig().WriteState(With({p}));
    rig().Step(NoBirths());
    const PieceState q = rig().ReadState()[0];
    ASSERT_EQ(q.y(), 0.03f + p.size() * 0.5f) << "on the floor";
    EXPECT_NEAR(q.vy(), rebound > 0.06 ? rebound : 0.0, 1e-4);
  }
}

TEST_F(DebrisSimulation, SlowLandingSettlesFlatAndSlidesToAStop) {
  const kyx::DebrisMaterial& m = Material(kSolid);
  rig().SetMaterial(m);
  rig().SetMaskField(FlatField(kFxWidth, kFxHeight, Rgba{}));
  PieceState p = LivePiece(m, 0.5f, 0.0408f);
  p.s0.b = 0.3f;
  p.s1.g = 4.9f;
  p.s3.b = 2.8f;  // tilted near face-down
  rig().WriteState(With({p}));
  const float floorY = 0.03f + p.size() * 0.5f;
  for (int f = 0; f < 60; ++f) {
    rig().Step(NoBirths());
    const PieceState q = rig().ReadState()[0];
    ASSERT_EQ(q.y(), floorY) << "frame " << f;
    // The piece must stay on the floor every frame, never hopping, because each rebound is under
    // the cut-off.
    ASSERT_EQ(q.vy(), 0.0f) << "a rebound below 0.06 comes to rest, frame " << f;
  }
  const PieceState q = rig().ReadState()[0];
  // Friction has to slow the 0.3 slide to below a fifth of its starting speed without ever
  // reversing it.
  EXPECT_LT(std::fabs(q.vx()), 0.3f * 0.2f);
  EXPECT_GT(q.vx(), 0.0f);
  // A face-down tilt settles flat at π.
  EXPECT_NEAR(q.s3.b, 3.14159f, 1e-3f);
  EXPECT_GT(q.life(), 0.0f);
}

struct SideCase {
  const char* label;
  float x;
  float vx;
  float collide;
};

TEST_F(DebrisSimulation, FrameSidesBounceUnlessCollisionIsOff) {
  const kyx::DebrisMaterial& m = Material(kSolid);
  rig().SetMaterial(m);
  rig().SetMaskField(FlatField(kFxWidth, kFxHeight, Rgba{}));
  const SideCase cases[] = {
      {"left", 0.002f, -1.0f, 1.0f},
      {"right", 0.998f, 1.0f, 1.0f},
      {"left at half Collide", 0.002f, -1.0f, 0.5f},
      {"left with Collide 0", 0.002f, -1.0f, 0.0f},
      {"right with Collide 0", 0.998f, 1.0f, 0.0f},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Mid-height and with zero gravity, so only x changes and the floor is never reached.
    PieceState p = LivePiece(m, c.x, 0.6f);
    p.s0.b = c.vx;
    p.s1.g = 0.0f;
    rig().WriteState(With({p}));
    rig().Step(NoBirths(c.collide));
    const PieceState q = rig().ReadState()[0];
    const double moving = Dragged(c.vx, 0.0, m);
    if (c.collide > 0) {
      // The piece is clamped to the wall and its dragged speed is reflected with the full mRest,
      // even at half Collide.
      EXPECT_EQ(q.x(), c.vx < 0 ? 0.0f : 1.0f);
      EXPECT_NEAR(q.vx(), -moving * m.mRest, 1e-5);
    } else {
      // With Collide 0 the sides do nothing and the piece crosses the wall with plain drag.
      EXPECT_TRUE(q.x() < 0.0f || q.x() > 1.0f) << q.x();
      EXPECT_NEAR(q.vx(), moving, 1e-5);
    }
  }
}

struct BoundsCase {
  const char* label;
  float x, y, vx, vy;
  bool dies;
};

TEST_F(DebrisSimulation, PiecesDieBeyondThePictureBounds) {
  const kyx::DebrisMaterial& m = Material(kSolid);
  rig().SetMaterial(m);
  rig().SetMaskField(FlatField(kFxWidth, kFxHeight, Rgba{}));
  // Kill bounds are x outside [-0.2, 1.2], y below -0.2 and y above 1.35. At speed 1 a piece moves
  // about 1/60 ≈ 0.0167 per frame, so -0.19 crosses -0.2 while -0.17 stays short.
  const BoundsCase cases[] = {
      {"past x -0.2", -0.19f, 0.5f, -1.0f, 0.0f, true},  {"short of x -0.2", -0.17f, 0.5f, -1.0f, 0.0f, false},
      {"past x 1.2", 1.19f, 0.5f, 1.0f, 0.0f, true},     {"short of x 1.2", 1.17f, 0.5f, 1.0f, 0.0f, false},
      {"past y -0.2", 0.5f, -0.19f, 0.0f, -1.0f, true},  {"short of y -0.2", 0.5f, -0.17f, 0.0f, -1.0f, false},
      {"past y 1.35", 0.5f, 1.34f, 0.0f, 1.0f, true},    {"short of y 1.35", 0.5f, 1.32f, 0.0f, 1.0f, false},
  };
  DebrisState s{};
  int n = 0;
  for (const BoundsCase& c : cases) {
    PieceState p = LivePiece(m, c.x, c.y);
    p.s0.b = c.vx;
    p.s0.a = c.vy;
    p.s1.g = 0.0f;
    s[n++] = p;
  }
  rig().WriteState(s);
  // Collide and ground are both 0, so no wall or floor clamps a piece before the bounds are
  // checked.
  rig().Step(NoBirths(0.0f, 0.0f));
  const DebrisState out = rig().ReadState();
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].label);
    if (cases[i].dies)
      EXPECT_EQ(out[i].life(), 0.0f);
    else
      EXPECT_GT(out[i].life(), 0.9f);
  }
}

TEST_F(DebrisSimulation, DepthStaysWithinItsLimits) {
  const kyx::DebrisMaterial& m = Material(kFragment);
  rig().SetMaterial(m);
  rig().SetMaskField(FlatField(kFxWidth, kFxHeight, Rgba{}));
  struct DepthCase {
    float z, vz, expected;
  };
  const double k = std::exp(-kDt / m.mTau);
  const DepthCase cases[] = {
      {-1.09f, -60.0f, -1.1f},
      {2.99f, 60.0f, 3.0f},
      {0.5f, 0.6f, static_cast<float>(0.5 + 0.6 * k * kDt)},
  };
  DebrisState s{};
  for (int i = 0; i < 3; ++i) {
    s[i] = LivePiece(m, 0.5f, 0.5f);
    s[i].s1.g = 0.0f;
    s[i].s3.r = cases[i].z;
    s[i].s3.g = cases[i].vz;
  }
  rig().WriteState(s);
  for (int f = 0; f < 3; ++f) {
    rig().Step(NoBirths());
    const DebrisState out = rig().ReadState();
    // Every slot, dead ones included, must keep z within [-1.1, 3] on each of the three frames.
    for (const PieceState& p : out) {
      EXPECT_GE(p.z(), -1.1f);
      EXPECT_LE(p.z(), 3.0f);
    }
    if (f == 0) {
      EXPECT_EQ(out[0].z(), -1.1f);
      EXPECT_EQ(out[1].z(), 3.0f);
      EXPECT_NEAR(out[2].z(), cases[2].expected, 1e-6);
    }
  }
}

struct BodyCase {
  const char* label;
  float life;
  float z;
  float collide;
  bool bounces;
};

TEST_F(DebrisSimulation, BodyPushesOutPiecesOldEnoughAndAtItsDepth) {
  const kyx::DebrisMaterial& m = Material(kFragment);
  rig().SetMaterial(m);
  rig().SetMaskField(Disc{}.MaskField(kFxWidth, kFxHeight));
  rig().SetPhysicsField(FlatField(kFxWidth, kFxHeight, Rgba{}));
  // Just inside the right edge of the disc (the outward normal is +x),
  // moving into the body.
  const float x0 = 0.5f + 0.25f / kAspect;
  const BodyCase cases[] = {
      {"hit", 0.9f, 0.0f, 1.0f, true},
      {"hit at half Collide", 0.9f, 0.0f, 0.5f, true},
      {"too young (age 0.054)", 0.97f, 0.0f, 1.0f, false},
      {"in front of the body", 0.9f, -0.3f, 1.0f, false},
      {"behind the body", 0.9f, 0.28f, 1.0f, false},
      {"Collide 0", 0.9f, 0.0f, 0.0f, false},
  };
  // Holds the first case's rebound, so the full-Collide hit must come before the half-Collide one
  // in the array.
  float fullRebound = 0.0f;
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.label);
    PieceState p = LivePiece(m, x0, 0.5f);
    p.s0.b = -0.5f;
    p.s1.r = c.life;
    p.s1.g = 0.0f;
    p.s3.r = c.z;
    rig().WriteState(With({p}));
    rig().Step(NoBirths(c.collide));
    const PieceState q = rig().ReadState()[0];
    if (!c.bounces) {
      EXPECT_NEAR(q.vx(), Dragged(-0.5, 0.0, m), 1e-5);
      EXPECT_LT(q.x(), x0);
      continue;
    }
    EXPECT_GT(q.vx(), 0.0f);
    // Pushed out along the normal by (narrow blur - 0.5) x 0.03 + 0.004, the
    // narrow blur being saturated here, scaled by Collide.
    const double drifted = x0 - 0.5 * m.mTau * (1.0 - std::exp(-kDt / m.mTau));
    // (1 - 0.5)·0.03 + 0.004 = 0.019 frame heights, converted to x units by dividing by kAspect.
    EXPECT_NEAR(q.x() - drifted, 0.019 * c.collide / kAspect, 2e-4);
    if (c.collide == 1.0f)
      fullRebound = q.vx();
    else
      EXPECT_NEAR(q.vx() / fullRebound, c.collide, 0.01) << "restitution scales with Collide";
  }
}

TEST_F(DebrisSimulation, NewbornGravityFollowsTheMaterial) {
  struct GravityCase {
    Row row;
    float low, high;
  };
  // Solid is 4.9 ± 20% and Gas Fire is -0.9 ± 20%, the negative value meaning it rises.
  const GravityCase cases[] = {
      {kFragment, 0.02f, 0.14f},  // near-weightless: a small random fall
      {kLight, 0.02f, 0.14f},
      {kGasFire, -1.08f, -0.72f},  // rises
      {kSolid, 3.92f, 5.88f},
  };
  for (const GravityCase& c : cases) {
    SCOPED_TRACE(RowName(c.row));
    rig().WriteState(DebrisState{});
    rig().SetMaterial(Material(c.row));
    UseMovingPerformer(1.0f, 1.0f);
    FrameInputs in;
    in.amount = 1.0f;
    const std::vector<PieceState> births = CollectBirths(rig(), in, 3);
    ASSERT_GT(births.size(), 0u);
    for (const PieceState& p : births) {
      EXPECT_GE(p.s1.g, c.low * 1.0001f - 1e-6f);
      EXPECT_LE(p.s1.g, c.high * 1.0001f + 1e-6f);
    }
  }
}

TEST_F(DebrisSimulation, GasFireRisesPastTheFloor) {
  const kyx::DebrisMaterial& m = Material(kGasFire);
  rig().SetMaterial(m);
  rig().SetMaskField(FlatField(kFxWidth, kFxHeight, Rgba{}));
  // Starts below the floor line of 0.03 plus half the size, under negative gravity.
  PieceState p = LivePiece(m, 0.5f, 0.02f);
  p.s1.g = -0.9f;
  rig().WriteState(With({p}));
  rig().Step(NoBirths());
  const PieceState first = rig().ReadState()[0];
  EXPECT_GT(first.y(), 0.02f);
  // The floor does not snap a rising piece up to its rest height.
  EXPECT_LT(first.y(), 0.03f + p.size() * 0.5f) << "the floor does not catch a rising piece";
  for (int f = 0; f < 60; ++f) rig().Step(NoBirths());
  EXPECT_GT(rig().ReadState()[0].y(), 0.1f);
}

TEST_F(DebrisSimulation, LightNeverCollidesWhateverCollideSays) {
  rig().SetMaskField(Disc{}.MaskField(kFxWidth, kFxHeight));
  rig().SetPhysicsField(FlatField(kFxWidth, kFxHeight, Rgba{}));
  for (Row row : {kLight, kFragment}) {
    SCOPED_TRACE(RowName(row));
    const kyx::DebrisMaterial& m = Material(row);
    rig().SetMaterial(m);
    // A piece just above the floor and falling, a piece at the left wall moving out, and an old
    // piece inside the disc's edge moving inward.
    PieceState falling = LivePiece(m, 0.3f, 0.035f);
    falling.s0.a = -0.5f;
    falling.s1.g = 0.1f;
    PieceState sideways = LivePiece(m, 0.002f, 0.6f);
    sideways.s0.b = -1.0f;
    sideways.s1.g = 0.0f;
    PieceState intoBody = LivePiece(m, 0.5f + 0.25f / kAspect, 0.5f);
    intoBody.s0.b = -0.5f;
    intoBody.s1.r = 0.85f;
    intoBody.s1.g = 0.0f;
    rig().WriteState(With({falling, sideways, intoBody}));
    rig().Step(NoBirths(1.0f, 1.0f));
    const DebrisState out = rig().ReadState();
    // The branch follows the row's collideScale, not the Collide input, which is 1 for both rows.
    const bool collides = m.collideScale > 0;
    if (collides) {
      EXPECT_EQ(out[0].y(), 0.03f + falling.size() * 0.5f);
      EXPECT_EQ(out[1].x(), 0.0f);
      EXPECT_GT(out[2].vx(), 0.0f);
    } else {
      EXPECT_LT(out[0].y(), 0.03f);
      EXPECT_LT(out[1].x(), 0.0f);
      EXPECT_LT(out[2].vx(), 0.0f);
    }
  }
}

}  // namespace
}  // namespace kyxtest
