/*
 * Moves the rig's pictures and piece states into the CPU model's types and back, copying channels
 * r, g, b, a into x, y, z, w so both sides see the same numbers, and runs one GPU frame from a
 * given state.
 */
#include "DebrisModelAdapters.h"

namespace kyxtest {

kyxmodel::SampledTexture AsTexture(const Picture& picture, kyxmodel::Storage storage) {
  std::vector<kyxmodel::Vec4> texels;
  texels.reserve(picture.pixels.size());
  for (const Rgba& p : picture.pixels) texels.push_back({p.r, p.g, p.b, p.a});
  // Texels keep the picture's row order, so texel (x, y) of the model is pixel (x, y) of the
  // picture.
  return kyxmodel::SampledTexture(picture.width, picture.height, texels, storage);
}

kyxmodel::DebrisPlanes ToModel(const DebrisState& state) {
  kyxmodel::DebrisPlanes planes;
  for (int i = 0; i < kPieces; ++i) {
    // The four planes of a piece are s0 to s3 in that order; FromModel reverses this exactly.
    const Rgba* source[] = {&state[i].s0, &state[i].s1, &state[i].s2, &state[i].s3};
    for (int k = 0; k < 4; ++k) planes[i].plane[k] = {source[k]->r, source[k]->g, source[k]->b, source[k]->a};
  }
  return planes;
}

DebrisState FromModel(const kyxmodel::DebrisPlanes& planes) {
  // Zeroed first, though every plane of every piece is then written.
  DebrisState state{};
  for (int i = 0; i < kPieces; ++i) {
    Rgba* target[] = {&state[i].s0, &state[i].s1, &state[i].s2, &state[i].s3};
    for (int k = 0; k < 4; ++k) {
      const kyxmodel::Vec4& v = planes[i].plane[k];
      *target[k] = {v.x, v.y, v.z, v.w};
    }
  }
  return state;
}

kyxmodel::SimulationMaterial SimulationMaterialOf(const kyx::DebrisMaterial& m, const FrameInputs& in) {
  // Positional initialisation, so the order must follow SimulationMaterial's fields; Light's
  // collideScale of 0 makes its collision 0 whatever in.collide is.
  return {m.mG,      m.mTau,   m.mInherit, m.mPop,  m.mSpin, m.mLife, m.mSizeMin,        m.mSizeMax,
          m.mSpawn,  m.mDrip,  m.mTurb,    m.mSizeBy, m.mRest, m.mFric, in.collide * m.collideScale,
          in.ground};
}

DebrisState RunOneFrame(DebrisRig& rig, const DebrisState& state, unsigned frame, const FrameInputs& in) {
  rig.WriteState(state);
  // One behind, because Step advances the frame counter as part of its frame, so the frame run is
  // `frame`.
  rig.SetFrame(frame - 1);
  rig.Step(in);
  return rig.ReadState();
}

}  // namespace kyxtest
