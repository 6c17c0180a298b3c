// The debris composite on the GPU against the CPU model, every channel of
// every pixel of a small picture, one material shape per case. The effect
// output and the atlas are float textures here: filtering an 8-bit texture
// rounds each sample to 8 bits on some GL implementations, which would hide
// the small terms of the formulas.
#include <algorithm>
#include <cmath>

#include "DebrisGlTest.h"
#include "DebrisModelAdapters.h"
#include "models/DebrisRenderModel.h"

namespace kyxtest {
namespace {

using kyxmodel::Storage;

constexpr int kW = 96;  // aspect 2.4; the bounce-light taps land on texel centres
constexpr int kH = 40;


// Transparent on the left (the pieces behind the performer show), half
// covered in the middle, opaque on the right; colours vary over the frame.
Picture EffectOutput() {
  Picture p = Picture::Filled(kW, kH, Rgba{});
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float a = x < kW / 3 ? 0.0f : (x < 2 * kW / 3 ? 0.5f : 1.0f);
      const float u = (x + 0.5f) / kW, v = (y + 0.5f) / kH;
      p.at(x, y) = {(0.2f + 0.7f * u) * a, (0.8f - 0.5f * v) * a, 0.4f * a, a};
    }
  }
  return p;
}

// Every tile a different premultiplied ramp across it, so where a piece reads
// its tile shows in the colour.
Picture Atlas() {
  Picture p = Picture::Filled(kAtlasWidth, kAtlasHeight, Rgba{});
  for (int y = 0; y < kAtlasHeight; ++y) {
    for (int x = 0; x < kAtlasWidth; ++x) {
      const int tile = (y / 32) * 12 + x / 32;
      const float lx = (x % 32) / 31.0f, ly = (y % 32) / 31.0f;
      const float a = 0.6f + 0.4f * ((tile % 5) / 4.0f);
      p.at(x, y) = {(0.1f + 0.8f * lx) * a, (0.2f + 0.7f * ly) * a, (0.3f + 0.05f * (tile % 7)) * a, a};
    }
  }
  return p;
}

PieceState Piece(float x, float y, float vx, float vy, float life, float size, float z) {
  PieceState p{};
  p.s0 = {x, y, vx, vy};
  p.s1 = {life, 4.9f, 0.0f, 0.0f};
  p.s2 = {size, 0.0f, 0.0f, 1.0f};
  p.s3 = {z, 0.0f, 0.0f, 0.0f};
  return p;
}

// Three pieces: one behind, over the transparent part, late in its life and
// moving; one in front of the opaque part, turned over; one low, casting a
// floor shadow and lit from the floor. A fourth is dead but would be in reach.
// A fifth sits beyond the depth limits of the blur and the haze.
DebrisState Pieces() {
  DebrisState s{};
  s[5] = Piece(0.17f, 0.55f, 0.9f, -0.4f, 0.35f, 0.12f, 0.4f);
  s[5].s1.b = 0.6f;    // angle
  s[5].s2.g = 41.7f;   // phase
  s[5].s3.b = 0.5f;    // tilt
  s[30] = Piece(0.8f, 0.6f, -0.3f, 0.2f, 0.85f, 0.1f, -0.35f);
  s[30].s1.b = -1.1f;
  s[30].s2.g = 7.3f;
  s[30].s3.b = 2.4f;
  s[61] = Piece(0.45f, 0.07f, 0.2f, 0.0f, 0.7f, 0.09f, 0.0f);
  s[61].s1.b = 2.0f;
  s[61].s2.g = 88.9f;
  s[61].s3.b = -0.3f;
  s[70] = Piece(0.3f, 0.3f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f);
  // Far back and nearly gone: past the limits of blur and haze, inside the fade-out.
  s[80] = Piece(0.62f, 0.4f, 0.1f, 0.05f, 0.2f, 0.12f, 2.8f);
  s[80].s2.g = 19.1f;
  return s;
}

kyxmodel::RenderMaterial RenderMaterialOf(const kyx::DebrisMaterial& m) {
  return {m.mLife, m.mStretch, m.mExpand, m.mTwinkle, m.mAdditive, m.mQuant, m.mFlutA, m.mFlutW, m.mShape};
}

using DebrisRenderModel = DebrisGlTest;

TEST_F(DebrisRenderModel, CompositeMatchesTheModelForEveryShape) {
  const Row rows[] = {kFragment, kSolid, kLeafPaper, kWater, kGasFire, kLight, kSparks, kSandDust, kDigital};
  const Picture fxPicture = EffectOutput();
  const Picture atlasPicture = Atlas();
  const DebrisState state = Pieces();
  const kyxmodel::SampledTexture fx = AsTexture(fxPicture, Storage::kFloat32);
  const kyxmodel::SampledTexture atlas = AsTexture(atlasPicture, Storage::kFloat32);
  const kyxmodel::DebrisPlanes planes = ToModel(state);
  const float lastDt = 1.0f / 60.0f;
  const unsigned frame = 37;

  rig().UseFloatPictures();
  rig().SetEffectOutput(fxPicture);
  for (Row row : rows) {
    SCOPED_TRACE(RowName(row));
    const kyx::DebrisMaterial& m = Material(row);
    rig().SetMaterial(m);
    rig().WriteState(state);
    rig().WriteAtlas(atlasPicture);
    rig().SetFrame(frame);
    const Picture gpu = rig().Render(kW, kH, lastDt);

    const kyxmodel::RenderInputs in{&fx, &atlas, &planes, lastDt, static_cast<float>(kW) / kH,
                                    static_cast<float>(frame) * lastDt, RenderMaterialOf(m)};
    // Colours in 0..1 from a few dozen float operations, with the GPU's sin,
    // exp and pow within a few ulps; the steepest smoothstep edges and the
    // specular powers magnify that to about 2e-5.
    int mismatches = 0, touched = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const kyxmodel::Vec4 e = ShadeDebrisPixel((x + 0.5f) / kW, (y + 0.5f) / kH, in);
        const Rgba& g = gpu.at(x, y);
        const Rgba& f = fxPicture.at(x, y);
        touched += (std::fabs(e.x - f.r) + std::fabs(e.w - f.a) > 1e-3f) ? 1 : 0;
        const float gv[] = {g.r, g.g, g.b, g.a};
        const float ev[] = {e.x, e.y, e.z, e.w};
        for (int ch = 0; ch < 4; ++ch) {
          if (std::fabs(gv[ch] - ev[ch]) <= 1e-4f) continue;
          if (++mismatches <= 8)
            ADD_FAILURE() << "pixel " << x << ", " << y << " " << "rgba"[ch] << ": program " << gv[ch] << ", model "
                          << ev[ch];
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(touched, 40) << "the pieces cover part of the picture";
  }
}

}  // namespace
}  // namespace kyxtest
