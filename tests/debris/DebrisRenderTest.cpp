/*
 * Checks the GPU debris composite on cases whose result is known without a model: dead pieces,
 * newborn pieces and their captured tiles, which depths cover the effect, where the floor shadow
 * falls, and that any inputs give a premultiplied colour. Each test sets a material, the effect
 * output, the atlas and a state on the fresh rig, then renders.
 */
#include <cmath>
#include <vector>

#include "DebrisGlTest.h"

namespace kyxtest {

namespace {

using DebrisRender = DebrisGlTest;

// Passed to Render as the last frame's time step.
constexpr float kDt = 1.0f / 60.0f;

// The atlas holds 12 tiles of 32 by 32 texels per row, one per piece; this reads the centre of the
// piece's tile, e.g. piece 30 gives (6 * 32 + 16, 2 * 32 + 16) = (208, 80).
Rgba TileTexel(const Picture& atlas, int piece) {
  return atlas.at((piece % 12) * 32 + 16, (piece / 12) * 32 + 16);
}

// The output pixel whose centre is nearest to picture position (u, v).
const Rgba& PixelAt(const Picture& p, float u, float v) {
  // Truncation picks the pixel that contains u; the clamp keeps u = 1 on the last column instead
  // of one past it.
  const int x = std::min(p.width - 1, static_cast<int>(u * p.width));
  const int y = std::min(p.height - 1, static_cast<int>(v * p.height));
  return p.at(x, y);
}

// Velocity zero and life 1 in s1.r, so the piece is alive and does not move.
PieceState StillPiece(float x, float y, float size, float z) {
  PieceState p{};
  p.s0 = {x, y, 0, 0};
  p.s1 = {1, 0, 0, 0};
  p.s2 = {size, 0, 0, 1};
  p.s3 = {z, 0, 0, 0};
  return p;
}

// Only the tile of `piece` gets the colour; every other tile stays transparent.
Picture AtlasWithTile(int piece, Rgba colour) {
  Picture atlas = Picture::Filled(kAtlasWidth, kAtlasHeight, Rgba{});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) atlas.at((piece % 12) * 32 + x, (piece / 12) * 32 + y) = colour;
  return atlas;
}

TEST_F(DebrisRender, DeadPiecesLeaveTheEffectsPictureUntouched) {
  rig().SetMaterial(Material(kSolid));
  Picture fx = FlatEffect(kFxWidth, kFxHeight, 0.2f, 0.6f, 0.9f, 0.75f);
  // A fully transparent row, where live pieces behind the performer would show if dead ones were
  // drawn.
  for (int x = 0; x < kFxWidth; ++x) fx.at(x, 1) = Rgba{0, 0, 0, 0};
  rig().SetEffectOutput(fx);
  rig().WriteAtlas(Picture::Filled(kAtlasWidth, kAtlasHeight, Rgba{1, 0, 0, 1}));
  // Pieces that died where they flew keep their last position, size and depth,
  // some in front of the performer and some on the floor.
  DebrisState s{};
  for (int i = 0; i < kPieces; ++i) {
    // Twelve columns; the first 48 pieces on the floor line, the rest spread up the frame; odd
    // ones at depth -0.5, where a live piece would cover the effect.
    s[i] = StillPiece((i % 12 + 0.5f) / 12.0f, i < 48 ? 0.04f : (i / 12) / 8.0f, 0.04f, i % 2 ? -0.5f : 0.0f);
    // Life 0 is the only difference from live pieces, and the opaque red atlas would show if any
    // were drawn.
    s[i].s1.r = 0.0f;
  }
  rig().WriteState(s);
  const Picture out = rig().Render(kFxWidth, kFxHeight, kDt);
  for (int y = 0; y < kFxHeight; ++y) {
    for (int x = 0; x < kFxWidth; ++x) {
      const Rgba& o = out.at(x, y);
      const Rgba& f = fx.at(x, y);
      // One 8-bit step of tolerance on every channel.
      ASSERT_NEAR(o.r, f.r, 1.0f / 255) << x << "," << y;
      ASSERT_NEAR(o.g, f.g, 1.0f / 255);
      ASSERT_NEAR(o.b, f.b, 1.0f / 255);
      ASSERT_NEAR(o.a, f.a, 1.0f / 255);
    }
  }
}

TEST_F(DebrisRender, NewbornPieceShowsThePictureCapturedInItsBirthFrame) {
  rig().SetMaterial(Material(kFragment));
  // The effect output is replaced before each step: red in the first frame, green in the second,
  // so each tile shows the frame it was captured in.
  UseMovingPerformer(0.3f, 0.7f);
  FrameInputs in;
  in.amount = 1.0f;
  rig().SetEffectOutput(FlatEffect(kFxWidth, kFxHeight, 1, 0, 0, 0.7f));
  rig().Step(in);
  rig().SetEffectOutput(FlatEffect(kFxWidth, kFxHeight, 0, 1, 0, 0.7f));
  rig().Step(in);

  const DebrisState state = rig().ReadState();
  const Picture atlas = rig().ReadAtlas();
  int newborn = -1;
  int older = 0;
  for (int i = 0; i < kPieces; ++i) {
    SCOPED_TRACE(i);
    const Rgba t = TileTexel(atlas, i);
    if (state[i].spawned()) {
      // The biggest newborn, so its centre pixel is well inside it.
      if (newborn < 0 || state[i].size() > state[newborn].size()) newborn = i;
      // Colours arrive scaled by the 0.7 alpha, so a captured channel reads 0.7, not 1.
      EXPECT_NEAR(t.g, 0.7f, 2.0f / 255) << "captured from this frame's picture";
      EXPECT_EQ(t.r, 0.0f);
      EXPECT_NEAR(t.a, 0.7f, 2.0f / 255);
    } else if (state[i].life() > 0) {
      ++older;
      EXPECT_NEAR(t.r, 0.7f, 2.0f / 255) << "kept from the birth frame";
      EXPECT_EQ(t.g, 0.0f);
    }
  }
  ASSERT_GE(newborn, 0);
  EXPECT_GT(older, 0);

  // Only the newborn, so nothing else covers its pixel.
  DebrisState alone{};
  alone[newborn] = state[newborn];
  rig().WriteState(alone);
  const Picture out = rig().Render(kFxWidth, kFxHeight, kDt);
  const Rgba& o = PixelAt(out, state[newborn].x(), state[newborn].y());
  // The effect alone gives 0.7; the chip's coverage must add more than 0.03.
  EXPECT_GT(o.a, 0.7f + 0.03f) << "the piece shows where the output is not opaque";
  EXPECT_GT(o.g, 0.7f + 0.03f);
  EXPECT_LT(o.r, 0.01f);

  // Its look is the tile: with a clear atlas the chip has no coverage there.
  rig().WriteAtlas(Picture::Filled(kAtlasWidth, kAtlasHeight, Rgba{}));
  const Picture bareOut = rig().Render(kFxWidth, kFxHeight, kDt);
  const Rgba& bare = PixelAt(bareOut, state[newborn].x(), state[newborn].y());
  // With a clear tile the pixel falls back to the effect's own alpha.
  EXPECT_NEAR(bare.a, 0.7f, 2.0f / 255);
}

struct LayerCase {
  float z;
  bool inFront;
};

TEST_F(DebrisRender, OnlyPiecesFlyingTowardsTheCameraCoverTheEffect) {
  rig().SetMaterial(Material(kFragment));
  rig().SetEffectOutput(FlatEffect(kFxWidth, kFxHeight, 0, 0, 1, 1));
  rig().WriteAtlas(AtlasWithTile(0, Rgba{1, 0, 0, 1}));
  // The cases bracket the cover depth: -0.06 covers, -0.05 and above do not, and depths behind
  // never do.
  const LayerCase cases[] = {{-0.06f, true}, {-0.05f, false}, {0.0f, false}, {0.5f, false}, {-0.5f, true}};
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.z);
    // The piece goes to index 0, the only tile with colour.
    rig().WriteState(DebrisState{StillPiece(0.5f, 0.5f, 0.05f, c.z)});
    const Picture out = rig().Render(kFxWidth, kFxHeight, kDt);
    const Rgba& o = out.at(kFxWidth / 2, kFxHeight / 2);
    if (c.inFront) {
      EXPECT_GT(o.r, 0.4f);
      EXPECT_LT(o.b, 0.1f);
    } else {
      EXPECT_EQ(o.r, 0.0f);
      EXPECT_EQ(o.g, 0.0f);
      EXPECT_EQ(o.b, 1.0f);
    }
    // The effect is opaque, so alpha stays 1 whether or not the piece covers it.
    EXPECT_NEAR(o.a, 1.0f, 1e-6f);
  }
}

TEST_F(DebrisRender, FloorShadowDarkensOnlyTheBottomStripUnderLowPieces) {
  rig().SetMaterial(Material(kSolid));
  rig().SetEffectOutput(FlatEffect(kFxWidth, kFxHeight, 0, 0, 0, 0));
  // A clear atlas leaves the piece itself without coverage: only its shadow shows.
  const PieceState low = StillPiece(0.3f, 0.05f, 0.03f, 0.0f);
  const PieceState high = StillPiece(0.7f, 0.3f, 0.03f, 0.0f);
  // The low piece is index 0 and the high one index 1; the zeroed rest have life 0.
  rig().WriteState(DebrisState{low, high});
  const Picture out = rig().Render(kFxWidth, kFxHeight, kDt);
  float under = 0.0f;
  for (int y = 0; y < kFxHeight; ++y) {
    for (int x = 0; x < kFxWidth; ++x) {
      const Rgba& o = out.at(x, y);
      // A shadow adds alpha only, never colour.
      ASSERT_EQ(o.r + o.g + o.b, 0.0f);
      ASSERT_LE(o.a, 0.5f);
      const float u = TexelU(x, kFxWidth);
      // Shadow may fall only in the strip below v = 0.08.
      if (TexelU(y, kFxHeight) >= 0.08f) {
        ASSERT_EQ(o.a, 0.0f) << x << "," << y;
      }
      // The right half has only the high piece, at x = 0.3 above the floor band.
      if (u > 0.5f) {
        ASSERT_LT(o.a, 1e-6f) << "only the low piece casts a shadow";
      }
      // The column under the low piece, where its shadow is darkest.
      if (x == static_cast<int>(0.3f * kFxWidth)) under = std::max(under, o.a);
    }
  }
  EXPECT_GT(under, 0.1f);
}

TEST_F(DebrisRender, OutputIsAValidPremultipliedColourWhateverTheInputs) {
  // Effect output and atlas with colour far above alpha, and pieces at every
  // extreme the state can hold.
  rig().SetEffectOutput(Picture::Filled(kFxWidth, kFxHeight, Rgba{1, 1, 1, 0.3f}));
  rig().WriteAtlas(Picture::Filled(kAtlasWidth, kAtlasHeight, Rgba{1, 1, 1, 0.02f}));
  DebrisState s{};
  const float depths[] = {-1.1f, -0.06f, 0.0f, 3.0f};
  const float sizes[] = {0.002f, 0.05f, 0.4f};
  const float lives[] = {0.0005f, 0.3f, 0.7f, 1.0f};
  for (int i = 0; i < kPieces; ++i) {
    PieceState& p = s[i];
    // Velocities from -30 to 30 on both axes, far beyond normal motion.
    p.s0 = {(i % 12) / 11.0f, 0.01f + (i / 12) / 8.0f, (i % 3 - 1) * 30.0f, (i % 5 - 2) * 15.0f};
    p.s1 = {lives[i % 4], 4.9f, i * 0.7f, 20.0f};
    p.s2 = {sizes[i % 3], i * 1.01f, 1.0f, 1.0f};
    p.s3 = {depths[i % 4], 0.0f, i * 0.37f, 5.0f};
  }
  for (int row = 0; row < kyx::kDebrisMaterialCount; ++row) {
    SCOPED_TRACE(RowName(static_cast<Row>(row)));
    rig().SetMaterial(kyx::DebrisMaterialRow(row));
    rig().WriteState(s);
    // A large step of 1/15 s, to stretch any motion terms.
    const Picture out = rig().Render(kFxWidth, kFxHeight, 1.0f / 15.0f);
    int bad = 0;
    for (const Rgba& o : out.pixels) {
      const bool valid = o.a >= 0.0f && o.a <= 1.0f && o.r >= 0.0f && o.g >= 0.0f && o.b >= 0.0f &&
                         o.r <= o.a && o.g <= o.a && o.b <= o.a;  // false for NaN too
      bad += !valid;
    }
    EXPECT_EQ(bad, 0);
  }
}

}  // namespace
}  // namespace kyxtest
