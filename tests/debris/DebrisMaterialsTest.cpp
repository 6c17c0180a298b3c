#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "debris/DebrisMaterials.h"

namespace {

using kyx::DebrisMaterial;

// Every field is 32 bits and they sit in the documented order, so the record
// can be walked field by field like the uniform list.
static_assert(sizeof(DebrisMaterial) == 23 * 4, "23 fields of 32 bits");
static_assert(offsetof(DebrisMaterial, mTurb) == 17 * 4, "mTurb is field 18");
static_assert(offsetof(DebrisMaterial, mShape) == 18 * 4, "mShape is field 19");
static_assert(offsetof(DebrisMaterial, collideScale) == 22 * 4, "collideScale is last");

struct FieldCase {
  const char* label;
  int row;
  float DebrisMaterial::*field;
  float expected;
};

TEST(DebrisMaterials, TableHoldsTheDocumentedValues) {
  const FieldCase cases[] = {
      {"Fragment mG", 0, &DebrisMaterial::mG, 0.03f},
      {"Fragment mInherit", 0, &DebrisMaterial::mInherit, 2.0f},
      {"Solid mTau", 1, &DebrisMaterial::mTau, 2.5f},
      {"Solid mSpin", 1, &DebrisMaterial::mSpin, 6.0f},
      {"Leaf Paper mFlutA", 2, &DebrisMaterial::mFlutA, 0.28f},
      {"Leaf Paper mFlutW", 2, &DebrisMaterial::mFlutW, 5.0f},
      {"Water mSizeMin", 3, &DebrisMaterial::mSizeMin, 0.004f},
      {"Water mSpawn", 3, &DebrisMaterial::mSpawn, 2.2f},
      {"Water mDrip", 3, &DebrisMaterial::mDrip, 1.0f},
      {"Water mSizeBy", 3, &DebrisMaterial::mSizeBy, -1.0f},
      {"Viscous mRest", 4, &DebrisMaterial::mRest, 0.0f},
      {"Viscous mFric", 4, &DebrisMaterial::mFric, 0.9f},
      {"Gas Fire mG", 5, &DebrisMaterial::mG, -0.9f},
      {"Gas Fire mExpand", 5, &DebrisMaterial::mExpand, 2.2f},
      {"Gas Fire mTurb", 5, &DebrisMaterial::mTurb, 0.25f},
      {"Light mAdditive", 6, &DebrisMaterial::mAdditive, 1.0f},
      {"Light collideScale", 6, &DebrisMaterial::collideScale, 0.0f},
      {"Sparks mStretch", 7, &DebrisMaterial::mStretch, 0.35f},
      {"Sparks mTwinkle", 7, &DebrisMaterial::mTwinkle, 0.3f},
      {"Sand Dust mSizeMax", 8, &DebrisMaterial::mSizeMax, 0.007f},
      {"Sand Dust collideScale", 8, &DebrisMaterial::collideScale, 1.0f},
      {"Digital mQuant", 9, &DebrisMaterial::mQuant, 1.0f},
      {"Digital mLife", 9, &DebrisMaterial::mLife, 1.2f},
  };
  for (const FieldCase& c : cases) EXPECT_EQ(kyx::DebrisMaterialRow(c.row).*c.field, c.expected) << c.label;
}

// The whole table, field by field in record order, one column per row
// ("Fragment" .. "Digital"); mShape is compared as the integer it holds.
TEST(DebrisMaterials, EveryValueOfTheTable) {
  struct FieldRow {
    const char* name;
    float values[10];
  };
  const FieldRow table[] = {
      {"mG", {0.03f, 4.9f, 4.9f, 4.9f, 4.9f, -0.9f, 0.0f, 2.2f, 4.9f, 3.0f}},
      {"mTau", {0.3f, 2.5f, 0.09f, 1.5f, 0.9f, 0.45f, 0.35f, 0.7f, 0.22f, 0.6f}},
      {"mInherit", {2.0f, 1.2f, 1.4f, 1.3f, 0.9f, 0.8f, 0.7f, 1.6f, 1.1f, 1.0f}},
      {"mPop", {0.13f, 0.35f, 0.2f, 0.45f, 0.15f, 0.1f, 0.08f, 0.3f, 0.15f, 0.12f}},
      {"mSpin", {3.5f, 6.0f, 1.5f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"mFlutA", {0.0f, 0.0f, 0.28f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"mFlutW", {0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"mStretch", {0.0f, 0.0f, 0.0f, 0.12f, 0.25f, 0.0f, 0.0f, 0.35f, 0.05f, 0.0f}},
      {"mExpand", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.2f, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"mTwinkle", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.3f, 0.0f, 0.0f}},
      {"mAdditive", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f}},
      {"mLife", {1.8f, 2.2f, 3.0f, 1.4f, 1.6f, 2.0f, 1.0f, 0.9f, 1.6f, 1.2f}},
      {"mSizeMin", {0.012f, 0.012f, 0.016f, 0.004f, 0.008f, 0.02f, 0.006f, 0.004f, 0.003f, 0.008f}},
      {"mSizeMax", {0.034f, 0.03f, 0.032f, 0.012f, 0.022f, 0.045f, 0.016f, 0.01f, 0.007f, 0.02f}},
      {"mSpawn", {1.0f, 1.0f, 1.0f, 2.2f, 1.0f, 1.2f, 1.6f, 2.0f, 3.0f, 1.2f}},
      {"mDrip", {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"mQuant", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
      {"mTurb", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.05f, 0.0f, 0.02f, 0.0f}},
      {"mShape", {0.0f, 1.0f, 2.0f, 3.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}},
      {"mSizeBy", {0.3f, 1.0f, 0.5f, -1.0f, -0.5f, 1.0f, 0.0f, -0.3f, 0.0f, 0.5f}},
      {"mRest", {0.25f, 0.45f, 0.1f, 0.05f, 0.0f, 0.0f, 0.0f, 0.5f, 0.2f, 0.3f}},
      {"mFric", {0.4f, 0.3f, 0.6f, 0.25f, 0.9f, 0.05f, 0.0f, 0.2f, 0.5f, 0.3f}},
      {"collideScale", {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f}},
  };
  static_assert(sizeof table / sizeof table[0] == 23, "one line per field");
  for (int field = 0; field < 23; ++field) {
    for (int row = 0; row < 10; ++row) {
      const char* record = reinterpret_cast<const char*>(&kyx::DebrisMaterialRow(row)) + field * 4;
      float actual = 0.0f;
      if (field == 18) {
        std::int32_t shape = 0;
        std::memcpy(&shape, record, 4);
        actual = static_cast<float>(shape);
      } else {
        std::memcpy(&actual, record, 4);
      }
      EXPECT_EQ(actual, table[field].values[row]) << table[field].name << ", row " << row;
    }
  }
}

TEST(DebrisMaterials, ShapesAndTheOnlyDrippingAndNonCollidingRows) {
  const int shapes[10] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
  for (int row = 0; row < 10; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(kyx::DebrisMaterialRow(row).mShape, shapes[row]);
    EXPECT_EQ(kyx::DebrisMaterialRow(row).mDrip > 0, row == 3 || row == 4);
    EXPECT_EQ(kyx::DebrisMaterialRow(row).collideScale, row == 6 ? 0.0f : 1.0f);
  }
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
