// What the simulation receives and does inside the pipeline: the material
// row and per-frame values, where pieces are born from the dancing and the
// still performer, one consistent state from the four stage passes, and the
// freeze while debris is off.
#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "debris/DebrisMaterials.h"
#include "debris_pipeline/DebrisPipelineRig.h"

namespace {

using kyxtest::PerformerRig;
using kyxtest::PipelineTest;
using kyxtest::Piece;
using kyxtest::Pieces;
namespace material = kyxtest::material;

constexpr int kW = 96;
constexpr int kH = 54;

const kyx::DebrisMaterial& Row(int row) { return kyx::DebrisMaterialRow(row); }

struct RowCase {
  const char* name;
  float material;
  int row;
};

TEST_F(PipelineTest, TheMaterialChoiceSendsItsWholeRowAndTheDebrisParametersInTheFrameBlock) {
  const std::vector<RowCase> cases = {
      {"Auto is Moonpearl's Water", material::kAuto, kyxtest::RowLabelled("Water")},
      {"Fragment", material::kFragment, kyxtest::RowLabelled("Fragment")},
      {"Leaf Paper", material::kLeafPaper, kyxtest::RowLabelled("Leaf Paper")},
      {"Light never collides", material::kLight, kyxtest::RowLabelled("Light")},
      {"Digital", material::kDigital, kyxtest::RowLabelled("Digital")},
  };
  PerformerRig rig(kW, kH);
  rig.Set("Collide", 0.5f);
  rig.Set("Ground", 0.25f);
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    rig.Set("Material", c.material);
    ASSERT_EQ(rig.DanceFrame(), ffgl::kSuccess);
    const kyx::DebrisMaterial& m = Row(c.row);
    const kyx::DebrisFrameBlock block = rig.FrameBlock();
    // Every field of the row, bit for bit, in the record's order.
    EXPECT_EQ(std::memcmp(&block.material, &m, sizeof m), 0);
    EXPECT_EQ(block.mCollide, 0.5f * m.collideScale);
    EXPECT_EQ(block.mFloor, 0.25f);
  }
}

TEST_F(PipelineTest, EachDebrisFrameAdvancesItsClockCounterAndSeedByTheFrameStep) {
  PerformerRig rig(kW, kH);
  rig.Set("Material", material::kSparks);
  rig.Set("Debris", 0.6f);
  rig.Set("Inertia", 1.5f);
  rig.Set("Render_Scale", 2.0f);  // 72 × 41: the aspect is the render size's
  struct Step {
    double hostStep;
    float frameStep;
  };
  // The first frame after the field targets were made steps 1/60; a long
  // host step is limited to 1/15.
  const std::vector<Step> steps = {{0.5, 1.0f / 60.0f}, {1.0 / 30.0, 1.0f / 30.0f}, {0.25, 1.0f / 15.0f}};
  float time = 0.0f;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rig.Frame(steps[i].hostStep), ffgl::kSuccess);
    const kyx::DebrisState& debris = rig.Stages().debris.State();
    const float dt = rig.Stages().steps.Step();
    EXPECT_NEAR(dt, steps[i].frameStep, 1e-6f);
    time += dt;
    EXPECT_EQ(debris.debrisTime, time);
    EXPECT_EQ(debris.debrisFrame, i + 1);
    const kyx::DebrisFrameBlock block = rig.FrameBlock();
    EXPECT_EQ(block.dt, dt);
    EXPECT_EQ(block.seed, float(i + 1) * 0.61803f + 1.0f);
    EXPECT_EQ(block.amount, 0.6f);
    EXPECT_EQ(block.inertia, 1.5f);
    EXPECT_EQ(block.useMotion, 1.0f);
    EXPECT_EQ(rig.SimulationUniform("stage"), 3.0f);
    EXPECT_EQ(block.aspect, 72.0f / 41.0f);
    EXPECT_EQ(block.ptime, time);
  }
}

// The effect's output (debrisTarget) and the mask field at a texture
// coordinate, as the simulation's linear samplers see them.
struct BirthSite {
  float alpha;
  float edge;  // 1 on the silhouette edge, 0 far from it
};
BirthSite SiteAt(const kyxhost::FloatImage& effect, const kyxhost::FloatImage& mask, float x, float y) {
  float fx[4], field[4];
  kyxtest::Bilinear(effect, x, y, fx);
  kyxtest::Bilinear(mask, x, y, field);
  return {fx[3], 1.0f - std::fabs(field[2] - 0.5f) * 2.0f};
}

// Every plane of a newborn says the same: the four stage passes computed one
// update.
void ExpectConsistentNewborn(const Piece& p, const kyx::DebrisMaterial& m) {
  EXPECT_EQ(p.life(), 1.0f);
  EXPECT_EQ(p.s[1][2], 0.0f) << "angle";
  EXPECT_EQ(p.z(), 0.0f);
  EXPECT_EQ(p.s[3][2], 0.0f) << "tilt";
  EXPECT_GE(p.x(), 0.0f);
  EXPECT_LT(p.x(), 1.0f);
  EXPECT_GE(p.y(), 0.0f);
  EXPECT_LT(p.y(), 1.0f);
  EXPECT_GE(p.size(), m.mSizeMin * 0.4f - 1e-7f);
  EXPECT_LE(p.size(), m.mSizeMax * 2.0f + 1e-7f);
  EXPECT_GE(p.s[2][1], 0.0f) << "phase";
  EXPECT_LT(p.s[2][1], 97.0f) << "phase";
  EXPECT_GE(p.s[2][3], 0.6f - 1e-6f) << "life scale";
  EXPECT_LE(p.s[2][3], 1.4f + 1e-6f) << "life scale";
  EXPECT_GE(p.gravity(), m.mG * 0.8f - 1e-5f);
  EXPECT_LE(p.gravity(), m.mG * 1.2f + 1e-5f);
}

// Largest channel difference between piece i's atlas tile and what it should
// hold: the effect's output around the birth point for a newborn, else the
// tile as the previous frame left it.
constexpr int kTile = 32;
float TileError(const kyxhost::FloatImage& atlas, int i, const kyxhost::FloatImage& expectedAtlas) {
  const int x0 = (i % 12) * kTile, y0 = (i / 12) * kTile;
  float worst = 0.0f;
  for (int y = y0; y < y0 + kTile; ++y)
    for (int x = x0; x < x0 + kTile; ++x)
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(atlas.Pixel(x, y)[k] - expectedAtlas.Pixel(x, y)[k]));
  return worst;
}
float NewbornTileError(const kyxhost::FloatImage& atlas, int i, const Piece& p, const kyxhost::FloatImage& effect,
                       float aspect) {
  const int x0 = (i % 12) * kTile, y0 = (i / 12) * kTile;
  float worst = 0.0f;
  for (int ty = 0; ty < kTile; ++ty)
    for (int tx = 0; tx < kTile; ++tx) {
      const float lx = (tx + 0.5f) / kTile * 2.0f - 1.0f, ly = (ty + 0.5f) / kTile * 2.0f - 1.0f;
      float expected[4];
      kyxtest::Bilinear(effect, p.x() + lx * p.size() / aspect, p.y() + ly * p.size(), expected);
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(atlas.Pixel(x0 + tx, y0 + ty)[k] - expected[k]));
    }
  return worst;
}

TEST_F(PipelineTest, ADancingPerformerShedsConsistentPiecesFromOpaqueEdgesThatAgeByTheFrameStep) {
  const kyx::DebrisMaterial& solid = Row(1);
  PerformerRig rig(kW, kH);
  rig.Set("Material", material::kSolid);
  rig.Set("Debris", 1.0f);
  Pieces previous = {};
  kyxhost::FloatImage previousAtlas(384, 256);
  int born = 0;
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(rig.DanceFrame(), ffgl::kSuccess);
    const kyx::DebrisState& debris = rig.Stages().debris.State();
    const Pieces now = kyxtest::CurrentPieces(rig);
    // Motion and body velocity need two frames of warm-up.
    if (frame < 2) EXPECT_EQ(kyxtest::CountAlive(now), 0);
    const kyxhost::FloatImage effect = kyxtest::ReadTexture(*debris.debrisTarget.Target());
    const kyxhost::FloatImage mask = kyxtest::ReadTexture(rig.Stages().mask.Field().Newest());
    const kyxhost::FloatImage atlas = kyxtest::ReadTexture(debris.debrisAtlas[debris.debrisIndex]);
    const float dt = rig.Stages().steps.Step();
    for (int i = 0; i < kyx::kDebrisPieces; ++i) {
      SCOPED_TRACE(i);
      const Piece& p = now[i];
      if (p.spawned()) {
        ++born;
        EXPECT_EQ(previous[i].life(), 0.0f) << "born while alive";
        ExpectConsistentNewborn(p, solid);
        const BirthSite site = SiteAt(effect, mask, p.x(), p.y());
        EXPECT_GE(site.alpha, 0.6f - 0.01f);
        EXPECT_GE(site.edge, 0.35f - 0.01f);
        // Its tile shows this very frame's picture around the birth point.
        EXPECT_LE(NewbornTileError(atlas, i, p, effect, float(kW) / kH), 4.0f / 255.0f);
        continue;
      }
      EXPECT_EQ(TileError(atlas, i, previousAtlas), 0.0f) << "tile of a piece not born this frame";
      if (previous[i].life() > 0.0f && p.life() > 0.0f)
        EXPECT_NEAR(p.life(), previous[i].life() - dt / (solid.mLife * p.s[2][3]), 1e-5f);
      if (p.life() == 0.0f) EXPECT_EQ(p.s[2][2], 0.0f) << "a dead piece marked as born";
    }
    previous = now;
    previousAtlas = atlas;
  }
  EXPECT_GT(born, 10);
}

struct AlphaCase {
  const char* name;
  float outside;  // the effect's alpha outside the orb is the input's × Outside
  bool sheds;
};

TEST_F(PipelineTest, PiecesBreakOffOnlyWhereTheEffectIsAtLeastSixTenthsOpaque) {
  const std::vector<AlphaCase> cases = {
      {"performer at half alpha", 0.5f, false},
      {"performer at full alpha", 1.0f, true},
  };
  for (const AlphaCase& c : cases) {
    SCOPED_TRACE(c.name);
    PerformerRig rig(kW, kH);
    rig.Set("Material", material::kSolid);
    rig.Set("Debris", 1.0f);
    // The orb shrunk into a corner, away from the performer.
    rig.Set("Orb_X", 0.0f);
    rig.Set("Orb_Y", 0.0f);
    rig.Set("Radius", 0.05f);
    rig.Set("Outside", c.outside);
    int born = 0;
    for (int frame = 0; frame < 10; ++frame) {
      ASSERT_EQ(rig.DanceFrame(), ffgl::kSuccess);
      for (const Piece& p : kyxtest::CurrentPieces(rig)) born += p.spawned();
    }
    if (c.sheds)
      EXPECT_GT(born, 10);
    else
      EXPECT_EQ(born, 0);
  }
}

struct StillCase {
  const char* name;
  float material;
  int danceFrames;  // before the performer stops
  bool drips;
};

TEST_F(PipelineTest, APerformerWhoStopsShedsOnlyDripsAndOnlyOfADrippingMaterial) {
  const std::vector<StillCase> cases = {
      {"Water drips", material::kWater, 12, true},
      {"Solid does not", material::kSolid, 12, false},
      {"without motion history nothing drips", material::kWater, 0, false},
  };
  for (const StillCase& c : cases) {
    SCOPED_TRACE(c.name);
    PerformerRig rig(kW, kH);
    rig.Set("Debris", 1.0f);
    rig.Set("Motion_Decay", 0.99f);  // the motion history outlasts the body velocity
    // Dance without debris, then hold the last pose until the body velocity
    // has died down; the pieces are all dead when debris comes on.
    ASSERT_TRUE(rig.Dance(c.danceFrames));
    ASSERT_TRUE(rig.Frames(16));
    rig.Set("Material", c.material);
    int drips = 0;
    for (int frame = 0; frame < 10; ++frame) {
      ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
      for (const Piece& p : kyxtest::CurrentPieces(rig)) {
        if (!p.spawned()) continue;
        ++drips;
        EXPECT_EQ(p.vx(), 0.0f) << "not a drip";
        EXPECT_EQ(p.vy(), -0.05f) << "not a drip";
        EXPECT_EQ(p.vz(), 0.0f) << "not a drip";
      }
    }
    if (c.drips)
      EXPECT_GT(drips, 5);
    else
      EXPECT_EQ(drips, 0);
  }
}

struct OffCase {
  const char* name;
  const char* parameter;
  float off;
  float on;
};

TEST_F(PipelineTest, DebrisOffFreezesEveryPieceAndTheClocksAndSwitchingBackContinues) {
  const std::vector<OffCase> cases = {
      {"Material None", "Material", material::kNone, material::kWater},
      {"Debris 0", "Debris", 0.0f, 1.0f},
      {"Debris at the threshold", "Debris", 0.001f, 1.0f},
      {"Debris just above the threshold runs", "Debris", 0.001f, 0.0011f},
  };
  const float waterLife = Row(3).mLife;
  for (const OffCase& c : cases) {
    SCOPED_TRACE(c.name);
    PerformerRig rig(kW, kH);
    rig.Set("Material", material::kWater);
    rig.Set("Debris", 1.0f);
    ASSERT_TRUE(rig.Dance(5));
    const auto frozen = kyxtest::DebrisSnapshot::Of(rig);
    ASSERT_GT(kyxtest::CountAlive(frozen.current), 0);

    rig.Set(c.parameter, c.off);
    ASSERT_TRUE(rig.Dance(3));
    const auto off = kyxtest::DebrisSnapshot::Of(rig);
    EXPECT_TRUE(kyxtest::SameState(off.current, frozen.current));
    EXPECT_TRUE(kyxtest::SameState(off.other, frozen.other));
    EXPECT_EQ(off.index, frozen.index);
    EXPECT_EQ(off.frame, frozen.frame);
    EXPECT_EQ(off.time, frozen.time);

    rig.Set(c.parameter, c.on);
    ASSERT_EQ(rig.DanceFrame(), ffgl::kSuccess);
    const auto resumed = kyxtest::DebrisSnapshot::Of(rig);
    const float dt = rig.Stages().steps.Step();
    EXPECT_EQ(resumed.index, frozen.index ^ 1);
    EXPECT_EQ(resumed.frame, frozen.frame + 1);
    EXPECT_EQ(resumed.time, frozen.time + dt);
    // Live pieces go on from where they stopped: one frame older.
    int continued = 0;
    for (int i = 0; i < kyx::kDebrisPieces; ++i) {
      const Piece& before = frozen.current[i];
      const Piece& after = resumed.current[i];
      if (before.life() <= 0.0f || after.life() <= 0.0f) continue;
      ++continued;
      EXPECT_NEAR(after.life(), before.life() - dt / (waterLife * before.s[2][3]), 1e-5f) << i;
    }
    EXPECT_GT(continued, 0);
  }
}

}  // namespace
