// The ten debris materials: physical and visual constants that the debris
// simulation and renderer receive as uniforms, and the rule that turns the
// Material option into a row of the table.
#pragma once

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
  std::int32_t mShape;  // drawing style 0..8
  float mSizeBy;    // violent moves push the size towards mSizeMax (>0) or mSizeMin (<0)
  float mRest;      // restitution of bounces
  float mFric;      // friction of bounces and floor sliding
  float collideScale;  // multiplies the Collide parameter into mCollide
};

inline constexpr int kDebrisMaterialCount = 10;

// Rows in the order of the Material option entries after "None" and "Auto":
// Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks,
// Sand Dust, Digital.
extern const DebrisMaterial kDebrisMaterials[kDebrisMaterialCount];

// Row used for a Material option value: the value rounded half away from zero
// gives m; m > 1 selects row m - 2, anything else ("None" is filtered out by
// the caller, so in practice "Auto") selects autoMaterial; clamped to 0..9.
int SelectDebrisMaterialRow(float materialValue, int autoMaterial);

}  // namespace kyx
