#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

#include "debris/DebrisMaterials.h"
#include "tests/support/MaterialRows.h"

namespace {

using kyx::DebrisMaterial;

// Every field is 32 bits and they sit in the documented order, so the record
// is the DebrisFrame block's first 23 members.
static_assert(sizeof(DebrisMaterial) == 23 * 4, "23 fields of 32 bits");
static_assert(offsetof(DebrisMaterial, mTurb) == 17 * 4, "mTurb is field 18");
static_assert(offsetof(DebrisMaterial, mShape) == 18 * 4, "mShape is field 19");
static_assert(offsetof(DebrisMaterial, collideScale) == 22 * 4, "collideScale is last");

const DebrisMaterial& Labelled(std::string_view label) { return kyx::DebrisMaterialRow(kyxtest::RowLabelled(label)); }

// What every row must hold for the programs to stay defined, whatever its values.
TEST(DebrisMaterials, EveryRowKeepsTheTablesInvariants) {
  std::set<std::string_view> labels;
  for (const kyx::DebrisMaterialEntry& entry : kyx::kDebrisMaterials) {
    const DebrisMaterial& m = entry.values;
    SCOPED_TRACE(entry.label);
    const std::string_view label = entry.label;
    EXPECT_FALSE(label.empty());
    EXPECT_TRUE(labels.insert(label).second) << "a label twice";
    EXPECT_NE(label, "None");
    EXPECT_NE(label, "Auto");
    EXPECT_GT(m.mSizeMin, 0.0f);
    EXPECT_LT(m.mSizeMin, m.mSizeMax);
    EXPECT_GT(m.mLife, 0.0f) << "the life clock divides by it";
    EXPECT_GT(m.mTau, 0.0f) << "the drag divides by it";
    EXPECT_GT(m.mSpawn, 0.0f) << "a row that never sheds";
    EXPECT_GE(m.mRest, 0.0f);
    EXPECT_LE(m.mRest, 1.0f) << "a bounce that gains speed";
    EXPECT_GE(m.mFric, 0.0f);
    EXPECT_LE(m.mFric, 1.0f);
    EXPECT_GE(m.collideScale, 0.0f);
    EXPECT_LE(m.collideScale, 1.0f);
    EXPECT_GE(m.mShape, 0);
    EXPECT_LT(m.mShape, kyx::kDebrisShapes);
  }
}

// What sets some materials apart, as the rows say it: each would change what
// the pieces of that material do.
TEST(DebrisMaterials, RowsThatSetAMaterialApart) {
  const DebrisMaterial& water = Labelled("Water");
  const DebrisMaterial& viscous = Labelled("Viscous");
  const DebrisMaterial& light = Labelled("Light");
  const DebrisMaterial& gas = Labelled("Gas Fire");
  const DebrisMaterial& fragment = Labelled("Fragment");
  // Water and Viscous share the droplet shape; every other row has a shape of its own.
  EXPECT_EQ(water.mShape, viscous.mShape);
  EXPECT_EQ(kyx::kDebrisShapes, kyx::kDebrisMaterialCount - 1);
  for (const kyx::DebrisMaterialEntry& entry : kyx::kDebrisMaterials) {
    SCOPED_TRACE(entry.label);
    const DebrisMaterial& m = entry.values;
    const std::string_view label = entry.label;
    EXPECT_EQ(m.mDrip > 0.0f, &m == &water || &m == &viscous) << "only the droplets drip";
    EXPECT_EQ(m.collideScale == 0.0f, &m == &light) << "only Light passes through everything";
    EXPECT_LE(m.mFric, viscous.mFric) << "Viscous slides hardest";
    EXPECT_EQ(m.mQuant > 0.5f, label == "Digital") << "only Digital snaps to a grid";
    EXPECT_EQ(m.mExpand > 0.0f, &m == &gas) << "only Gas Fire grows";
    EXPECT_EQ(m.mFlutA > 0.0f, label == "Leaf Paper") << "only Leaf Paper flutters";
  }
  EXPECT_EQ(viscous.mRest, 0.0f) << "Viscous does not bounce";
  // A piece's gravity is 0.8 .. 1.2 of the row's: Gas Fire rises, always.
  EXPECT_LT(gas.mG * 0.8f, 0.0f);
  // 0 .. 0.5 is near-weightless: a small random fall instead of the row's gravity.
  EXPECT_GE(fragment.mG, 0.0f);
  EXPECT_LT(fragment.mG, 0.5f);
  EXPECT_EQ(light.mG, 0.0f);
}

struct SelectionCase {
  float material;
  int autoMaterial;
  int expectedRow;
};

TEST(DebrisMaterials, RowSelection) {
  const SelectionCase cases[] = {
      {2.0f, 3, 0},     // "Fragment"
      {5.0f, 3, 3},     // "Water"
      {11.0f, 3, 9},    // "Digital"
      {1.0f, 3, 3},     // "Auto" takes the effect's row
      {1.0f, 12, 9},    // an Auto row beyond the table is clamped
      {1.0f, -4, 0},    // and so is a negative one
      {1.49f, 5, 5},    // still rounds to Auto
      {1.5f, 5, 0},     // halves round away from zero: 2
      {2.5f, 0, 1},     // 3
      {10.6f, 0, 9},    // 11
      {12.0f, 0, 9},    // beyond "Digital" is clamped
      {40.0f, 0, 9},
      {-1.5f, 4, 4},    // -2 is not a row choice
      {0.0f, 6, 6},     // callers never ask for "None"; it falls to Auto too
  };
  for (const SelectionCase& c : cases)
    EXPECT_EQ(kyx::SelectDebrisMaterialRow(c.material, c.autoMaterial), c.expectedRow)
        << "Material " << c.material << ", auto " << c.autoMaterial;
}

}  // namespace
