// CPU model of one debris simulation step: the live update of a piece that
// has life left, the spawn attempt of a dead one. Written from the
// description of the simulation, in 32-bit floats like the program.
#pragma once

#include <array>

#include "SampledTexture.h"

namespace kyxmodel {

// The four stored planes of one piece: s0 pos/vel, s1 life/grav/angle/spin,
// s2 size/phase/spawned/life scale, s3 z/vz/tilt/tilt speed.
struct PiecePlanes {
  Vec4 plane[4];
};

using DebrisPlanes = std::array<PiecePlanes, 96>;

struct SimulationMaterial {
  float mG, mTau, mInherit, mPop, mSpin, mLife, mSizeMin, mSizeMax, mSpawn, mDrip, mTurb, mSizeBy, mRest, mFric;
  float mCollide;  // Collide x collideScale
  float mFloor;    // Ground
};

struct SimulationInputs {
  const SampledTexture* fx;      // effect output; only alpha is read
  const SampledTexture* field;   // r mask, g narrow blur, b wide blur
  const SampledTexture* phys;    // rg body velocity
  const SampledTexture* motion;  // r motion history
  bool useMotion;
  float dt, amount, inertia, seed, aspect;
  SimulationMaterial m;
};

// The 2-vector hash all debris randomness comes from.
float DebrisHash(float a, float b);

// The seed of debris frame `frame` (already counted for this frame).
float DebrisSeed(unsigned frame);

PiecePlanes SimulatePiece(const PiecePlanes& current, int index, const SimulationInputs& in);
DebrisPlanes SimulateStep(const DebrisPlanes& current, const SimulationInputs& in);

}  // namespace kyxmodel
