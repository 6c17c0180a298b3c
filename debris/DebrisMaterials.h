// The debris materials: one table that holds, per material, the Material
// option's label and the physical and visual constants the debris programs
// receive. The option list, the Auto bound, the composite's shape variants and
// the uniform block all come from it, so a material is one row here (and a
// new drawing style one branch in debris_render.glsl).
#pragma once

#include <cstddef>
#include <iterator>
#include <cstdint>

namespace kyx {

struct DebrisMaterial {
  float mG;         // gravity, frame heights per s²; negative rises; [0, 0.5) is near-weightless
  float mTau;       // drag time constant (s) of a middle-sized piece
  float mInherit;   // share of the body's velocity taken at birth
  float mPop;       // outward and depth kick at birth
  float mSpin;      // spin and tumble at birth
  float mFlutA;     // flutter amplitude
  float mFlutW;     // flutter angular frequency
  float mStretch;   // elongation along travel per unit of speed
  float mExpand;    // growth over the life
  float mTwinkle;   // brightness flicker of lights and sparks
  float mAdditive;  // glow share of a gas puff
  float mLife;      // life time (s) for a life scale of 1
  float mSizeMin;   // half-extent range in frame heights
  float mSizeMax;
  float mSpawn;     // factor on the birth chance
  float mDrip;      // above 0: still, downward-facing edges shed drips
  float mQuant;     // above 0.5: pieces snap to a grid
  float mTurb;      // random velocity kicks
  std::int32_t mShape;  // drawing style: the composite program that draws the pieces
  float mSizeBy;    // violent moves push the size towards mSizeMax (>0) or mSizeMin (<0)
  float mRest;      // restitution of bounces
  float mFric;      // friction of bounces and floor sliding
  float collideScale;  // multiplies the Collide parameter into mCollide
};

struct DebrisMaterialEntry {
  const char* label;  // the Material option entry that selects the row
  DebrisMaterial values;
};

// Rows in the order of the Material option entries after "None" and "Auto".
// clang-format off
inline constexpr DebrisMaterialEntry kDebrisMaterials[] = {
  //                  mG     mTau   mInh  mPop   mSpin mFlutA mFlutW mStr  mExp  mTw  mAdd mLife mSzMin  mSzMax mSpawn mDrip mQuant mTurb shape mSizeBy mRest  mFric collide
  {"Fragment",   {  0.03f, 0.3f,  2.0f, 0.13f, 3.5f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 1.8f, 0.012f, 0.034f, 1.0f, 0.0f, 0.0f, 0.0f,  0,  0.3f,  0.25f, 0.4f,  1.0f }},
  {"Solid",      {  4.9f,  2.5f,  1.2f, 0.35f, 6.0f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 2.2f, 0.012f, 0.03f,  1.0f, 0.0f, 0.0f, 0.0f,  1,  1.0f,  0.45f, 0.3f,  1.0f }},
  {"Leaf Paper", {  4.9f,  0.09f, 1.4f, 0.2f,  1.5f, 0.28f, 5.0f, 0.0f,  0.0f, 0.0f, 0.0f, 3.0f, 0.016f, 0.032f, 1.0f, 0.0f, 0.0f, 0.0f,  2,  0.5f,  0.1f,  0.6f,  1.0f }},
  {"Water",      {  4.9f,  1.5f,  1.3f, 0.45f, 0.0f, 0.0f,  0.0f, 0.12f, 0.0f, 0.0f, 0.0f, 1.4f, 0.004f, 0.012f, 2.2f, 1.0f, 0.0f, 0.0f,  3, -1.0f,  0.05f, 0.25f, 1.0f }},
  {"Viscous",    {  4.9f,  0.9f,  0.9f, 0.15f, 0.0f, 0.0f,  0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 1.6f, 0.008f, 0.022f, 1.0f, 1.0f, 0.0f, 0.0f,  3, -0.5f,  0.0f,  0.9f,  1.0f }},
  {"Gas Fire",   { -0.9f,  0.45f, 0.8f, 0.1f,  0.8f, 0.0f,  0.0f, 0.0f,  2.2f, 0.0f, 0.5f, 2.0f, 0.02f,  0.045f, 1.2f, 0.0f, 0.0f, 0.25f, 4,  1.0f,  0.0f,  0.05f, 1.0f }},
  {"Light",      {  0.0f,  0.35f, 0.7f, 0.08f, 0.0f, 0.0f,  0.0f, 0.0f,  0.0f, 1.0f, 1.0f, 1.0f, 0.006f, 0.016f, 1.6f, 0.0f, 0.0f, 0.05f, 5,  0.0f,  0.0f,  0.0f,  0.0f }},
  {"Sparks",     {  2.2f,  0.7f,  1.6f, 0.3f,  0.0f, 0.0f,  0.0f, 0.35f, 0.0f, 0.3f, 1.0f, 0.9f, 0.004f, 0.01f,  2.0f, 0.0f, 0.0f, 0.0f,  6, -0.3f,  0.5f,  0.2f,  1.0f }},
  {"Sand Dust",  {  4.9f,  0.22f, 1.1f, 0.15f, 0.0f, 0.0f,  0.0f, 0.05f, 0.0f, 0.0f, 0.0f, 1.6f, 0.003f, 0.007f, 3.0f, 0.0f, 0.0f, 0.02f, 7,  0.0f,  0.2f,  0.5f,  1.0f }},
  {"Digital",    {  3.0f,  0.6f,  1.0f, 0.12f, 0.0f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 1.2f, 0.008f, 0.02f,  1.2f, 0.0f, 1.0f, 0.0f,  8,  0.5f,  0.3f,  0.3f,  1.0f }},
};
// clang-format on

inline constexpr int kDebrisMaterialCount = static_cast<int>(std::size(kDebrisMaterials));

// Drawing styles: shapes are numbered 0, 1, … with no gaps, so there are one
// more than the largest a row names; the composite has one program each.
constexpr int CountDebrisShapes() {
  int largest = 0;
  for (const DebrisMaterialEntry& entry : kDebrisMaterials)
    largest = entry.values.mShape > largest ? entry.values.mShape : largest;
  return largest + 1;
}
inline constexpr int kDebrisShapes = CountDebrisShapes();

constexpr bool EveryShapeDrawn() {
  for (int shape = 0; shape < kDebrisShapes; ++shape) {
    bool used = false;
    for (const DebrisMaterialEntry& entry : kDebrisMaterials) used = used || entry.values.mShape == shape;
    if (!used) return false;
  }
  for (const DebrisMaterialEntry& entry : kDebrisMaterials)
    if (entry.values.mShape < 0) return false;
  return true;
}
static_assert(EveryShapeDrawn(), "shapes are numbered 0, 1, … without gaps");

inline const DebrisMaterial& DebrisMaterialRow(int row) { return kDebrisMaterials[row].values; }

// Row used for a Material option value: the value rounded half away from zero
// gives m; m > 1 selects row m - 2, anything else ("None" is filtered out by
// the caller, so in practice "Auto") selects autoMaterial; clamped to the table.
int SelectDebrisMaterialRow(float materialValue, int autoMaterial);

// The Auto row an effect asks for, bounded to the table.
int BoundAutoMaterial(int autoMaterial);

}  // namespace kyx
