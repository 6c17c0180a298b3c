// The debris composite on the GPU against the CPU model, every channel of
// every pixel of a small picture, one material shape per case. The effect
// output and the atlas are float textures here: filtering an 8-bit texture
// rounds each sample to 8 bits on some GL implementations, which would hide
// the small terms of the formulas.
#include <algorithm>
#include <cmath>
#include <vector>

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

// Counts the channels of pixel (x, y) where the program and the model
// disagree, reporting the first eight of a test.
void ComparePixel(int x, int y, const Rgba& g, const kyxmodel::Vec4& e, int* mismatches) {
  const float gv[] = {g.r, g.g, g.b, g.a};
  const float ev[] = {e.x, e.y, e.z, e.w};
  for (int ch = 0; ch < 4; ++ch) {
    if (std::fabs(gv[ch] - ev[ch]) <= 1e-4f) continue;
    if (++*mismatches <= 8)
      ADD_FAILURE() << "pixel " << x << ", " << y << " " << "rgba"[ch] << ": program " << gv[ch] << ", model "
                    << ev[ch];
  }
}

using DebrisRenderModel = DebrisGlTest;

TEST_F(DebrisRenderModel, CompositeMatchesTheModelForEveryMaterial) {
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
  // Every row: each shape, and the rows that share one with their own values.
  for (Row row = 0; row < kyx::kDebrisMaterialCount; ++row) {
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
        ComparePixel(x, y, g, e, &mismatches);
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(touched, 40) << "the pieces cover part of the picture";
  }
}

// Where a pixel centre lands in the composite's coordinates (x scaled by the
// aspect), so a piece can be placed to put a pixel a known distance from it.
float PixelX(int x) { return (x + 0.5f) / kW * (static_cast<float>(kW) / kH); }
float PixelY(int y) { return (y + 0.5f) / kH; }
float UvXOf(float px) { return px / (static_cast<float>(kW) / kH); }

struct CutOffCase {
  const char* name;
  Row row;
  kyx::DebrisMaterial material;
  DebrisState state;
  unsigned frame;
};

// Still, face-on pieces of full life without flutter unless set otherwise.
PieceState Still(float x, float y, float size, float tilt = 0.0f, float z = 0.0f, float life = 1.0f) {
  PieceState p = Piece(x, y, 0.0f, 0.0f, life, size, z);
  p.s3.b = tilt;
  return p;
}

kyx::DebrisMaterial WithoutFlutter(Row row) {
  kyx::DebrisMaterial m = Material(row);
  m.mFlutA = 0.0f;
  m.mFlutW = 0.0f;
  return m;
}

std::vector<CutOffCase> CutOffCases() {
  std::vector<CutOffCase> cases;
  const auto turned = [](float ct) { return std::acos(ct); };
  {
    // Turned just to the back and just to the front of edge-on; a narrowest
    // width either side of a fifth; floor shadows from heights either side
    // of 0.2 above the floor line, and from nearly dead pieces either side
    // of the least life that casts one; a piece just behind the focal plane.
    CutOffCase c{"fragment", kFragment, WithoutFlutter(kFragment), {}, 37};
    c.state[3] = Still(0.1f, 0.62f, 0.08f, turned(0.01f));
    c.state[9] = Still(0.3f, 0.62f, 0.08f, turned(-0.01f));
    c.state[14] = Still(0.5f, 0.62f, 0.08f, turned(0.19f));
    c.state[27] = Still(0.7f, 0.62f, 0.08f, turned(0.21f));
    c.state[33] = Still(0.9f, 0.62f, 0.08f, 0.3f, 0.01f);
    c.state[40] = Still(0.1f, 0.225f, 0.08f);
    c.state[52] = Still(0.3f, 0.235f, 0.08f);
    c.state[66] = Still(0.55f, 0.1f, 0.08f, 0.0f, 0.0f, 0.002f);
    c.state[71] = Still(0.8f, 0.1f, 0.08f, 0.0f, 0.0f, 0.0005f);
    cases.push_back(c);
  }
  {
    // Depths either side of where the perspective stops growing.
    CutOffCase c{"near the camera", kFragment, WithoutFlutter(kFragment), {}, 37};
    c.state[5] = Still(0.475f, 0.5f, 0.02f, 0.4f, -1.64f);
    c.state[6] = Still(0.525f, 0.5f, 0.02f, 0.4f, -1.66f);
    cases.push_back(c);
  }
  {
    // Narrowest width either side of 0.38; a face-on leaf whose midrib
    // column has a pixel 0.985 of the way to its tip.
    CutOffCase c{"leaf", kLeafPaper, WithoutFlutter(kLeafPaper), {}, 37};
    c.state[12] = Still(0.15f, 0.6f, 0.1f, turned(0.37f));
    c.state[13] = Still(0.35f, 0.6f, 0.1f, turned(0.39f));
    c.state[20] = Still(UvXOf(PixelX(60)), PixelY(30) - 0.985f * 0.1f, 0.1f);
    cases.push_back(c);
  }
  {
    // A gas whose glow share is just above none.
    CutOffCase c{"faint glow", kGasFire, WithoutFlutter(kGasFire), {}, 37};
    c.material.mAdditive = 0.004f;
    c.state[44] = Still(0.5f, 0.5f, 0.1f);
    cases.push_back(c);
  }
  {
    // Unsnapped blocks: one large, placed so that pixel centres fall at
    // 0.69 and 0.71 of its half-size across and 0.54 and 0.56 up, either
    // side of its outline and of its thick rim; and, on a frame where the
    // hash allows, two small ones whose blink draws lie just either side of
    // 0.18.
    CutOffCase c{"digital", kDigital, WithoutFlutter(kDigital), {}, 0};
    c.material.mQuant = 0.0f;
    const auto draw = [](int i, unsigned frame) {
      return kyxmodel::DebrisHash(static_cast<float>(i), std::floor(frame / 60.0f * 15.0f));
    };
    int shown = -1, hidden = -1, big = -1;
    for (unsigned frame = 1; frame < 400 && (shown < 0 || hidden < 0 || big < 0); ++frame) {
      shown = hidden = big = -1;
      for (int i = 0; i < 96; ++i) {
        const float h = draw(i, frame);
        if (h > 0.183f && h < 0.197f && shown < 0) shown = i;
        else if (h > 0.163f && h < 0.177f && hidden < 0) hidden = i;
        else if (h > 0.23f && big < 0) big = i;
      }
      c.frame = frame;
    }
    if (shown >= 0 && hidden >= 0 && big >= 0) {
      const float size = 0.25f;
      c.state[big] = Still(UvXOf(PixelX(40) - 0.69f * size), PixelY(24) - 0.54f * size, size);
      c.state[shown] = Still(0.75f, 0.3f, 0.06f);
      c.state[hidden] = Still(0.9f, 0.7f, 0.06f);
    } else {
      ADD_FAILURE() << "no frame puts blink draws either side of 0.18";
    }
    cases.push_back(c);
  }
  return cases;
}

TEST_F(DebrisRenderModel, PiecesEitherSideOfEachShapeCutOffMatchTheModel) {
  // Nothing in front of the pieces, so every one of them shows.
  const Picture fxPicture = Picture::Filled(kW, kH, Rgba{});
  const Picture atlasPicture = Atlas();
  const kyxmodel::SampledTexture fx = AsTexture(fxPicture, Storage::kFloat32);
  const kyxmodel::SampledTexture atlas = AsTexture(atlasPicture, Storage::kFloat32);
  const float lastDt = 1.0f / 60.0f;

  rig().UseFloatPictures();
  rig().SetEffectOutput(fxPicture);
  for (const CutOffCase& c : CutOffCases()) {
    SCOPED_TRACE(c.name);
    const kyxmodel::DebrisPlanes planes = ToModel(c.state);
    rig().SetMaterial(c.material);
    rig().WriteState(c.state);
    rig().WriteAtlas(atlasPicture);
    rig().SetFrame(c.frame);
    const Picture gpu = rig().Render(kW, kH, lastDt);

    const kyxmodel::RenderInputs in{&fx, &atlas, &planes, lastDt, static_cast<float>(kW) / kH,
                                    static_cast<float>(c.frame) * lastDt, RenderMaterialOf(c.material)};
    // The same float-precision bound as for the full composite above.
    int mismatches = 0, touched = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const kyxmodel::Vec4 e = ShadeDebrisPixel((x + 0.5f) / kW, (y + 0.5f) / kH, in);
        const Rgba& g = gpu.at(x, y);
        touched += e.w > 1e-3f ? 1 : 0;
        ComparePixel(x, y, g, e, &mismatches);
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(touched, 20) << "the pieces cover part of the picture";
  }
}

}  // namespace
}  // namespace kyxtest
