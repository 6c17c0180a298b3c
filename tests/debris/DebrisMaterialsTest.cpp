#include <gtest/gtest.h>

#include <cstddef>

#include "debris/DebrisMaterials.h"

namespace {

using kyx::DebrisMaterial;
using kyx::kDebrisMaterials;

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
  for (const FieldCase& c : cases) EXPECT_EQ(kDebrisMaterials[c.row].*c.field, c.expected) << c.label;
}

TEST(DebrisMaterials, ShapesAndTheOnlyDrippingAndNonCollidingRows) {
  const int shapes[10] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
  for (int row = 0; row < 10; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(kDebrisMaterials[row].mShape, shapes[row]);
    EXPECT_EQ(kDebrisMaterials[row].mDrip > 0, row == 3 || row == 4);
    EXPECT_EQ(kDebrisMaterials[row].collideScale, row == 6 ? 0.0f : 1.0f);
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
