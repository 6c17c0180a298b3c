// The reach lists of the composite's tiles: a piece low enough to cast a floor
// shadow is in the shadow list of every tile where that shadow is not 0, and
// in neither list of the tiles of the bottom strip far beyond it; the piece
// list leaves it out of the tiles its reach circle misses, shadow or not. A
// clear atlas leaves the pieces themselves without coverage, so the
// composite's alpha is the floor shadow.
#include <algorithm>
#include <cmath>

#include "DebrisGlTest.h"
#include "debris/DebrisState.h"

namespace kyxtest {
namespace {

class DebrisReach : public DebrisGlTest {};

constexpr int kW = 640, kH = 360;  // 40 x 23 tiles, two of them rows of the shadow strip
constexpr float kDt = 1.0f / 60.0f;
constexpr int kPiece = 30;  // in the second word of the list

PieceState ShadowCaster(float x, float y, float size, float z) {
  PieceState p{};
  p.s0 = {x, y, 0, 0};
  p.s1 = {1, 0, 0, 0};
  p.s2 = {size, 0, 0, 1};
  p.s3 = {z, 0, 0, 0};
  return p;
}

bool Listed(const Picture& list, int x, int y) {
  const Rgba& t = list.at(x / kyx::kDebrisReachTile, y / kyx::kDebrisReachTile);
  const float words[] = {t.r, t.g, t.b, t.a};
  return (static_cast<unsigned>(words[kPiece / 24]) >> (kPiece % 24)) & 1u;
}

// From the composite's definition: where the shadow is exp(-e) / 2 (e large
// means none), and whether the piece's reach circle covers the pixel.
struct ShadowModel {
  PieceState piece;
  float e(int x, int y) const {
    const float u = TexelU(x, kW), v = TexelU(y, kH);
    const double aspect = static_cast<double>(kW) / kH;
    const double persp = 2.0 / std::max(2.0 + piece.z(), 0.35);
    const double cx = aspect / 2 + (piece.x() * aspect - aspect / 2) * persp;
    const double sz0 = piece.size() * persp;
    const double dx = u * aspect - cx, dy = (v - 0.03) * 5.0;
    return static_cast<float>((dx * dx + dy * dy) / std::max(2 * sz0 * sz0, 1e-6) +
                              12.0 * std::max(piece.y() - 0.03, 0.0));
  }
  bool covers(int x, int y) const {
    const double aspect = static_cast<double>(kW) / kH;
    const double persp = 2.0 / std::max(2.0 + piece.z(), 0.35);
    const double cx = aspect / 2 + (piece.x() * aspect - aspect / 2) * persp;
    const double cy = 0.5 + (piece.y() - 0.5) * persp;
    const double dx = TexelU(x, kW) * aspect - cx, dy = TexelU(y, kH) - cy;
    return std::sqrt(dx * dx + dy * dy) <= piece.size() * persp * 1.7 + 1e-3;
  }
};

TEST_F(DebrisReach, FloorShadowIsListedWhereverItIsNotZeroAndNowhereFarBeyond) {
  const struct {
    const char* name;
    PieceState piece;
  } cases[] = {
      {"resting on the floor", ShadowCaster(0.3f, 0.04f, 0.02f, 0.0f)},
      {"tiny, below the shadow's smallest spread", ShadowCaster(0.5f, 0.0302f, 0.0004f, 0.0f)},
      {"high above the floor", ShadowCaster(0.7f, 0.18f, 0.03f, 0.0f)},
      {"towards the camera", ShadowCaster(0.8f, 0.05f, 0.015f, -0.8f)},
  };
  rig().SetMaterial(Material(kSolid));
  rig().SetEffectOutput(FlatEffect(kFxWidth, kFxHeight, 0, 0, 0, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DebrisState state{};
    state[kPiece] = c.piece;
    rig().WriteState(state);
    const ReachLists lists = rig().ListReach(kW, kH, kDt);
    rig().ClearReachList();  // every piece visited
    const Picture all = rig().Render(kW, kH, kDt);
    rig().SetReachList(lists);
    const Picture listed = rig().Render(kW, kH, kDt);
    rig().ClearReachList();

    const ShadowModel model{c.piece};
    int shadowed = 0, farTiles = 0, shadowOnlyTiles = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const Rgba& a = all.at(x, y);
        const Rgba& b = listed.at(x, y);
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
        if (a.a > 0.0f) {
          ++shadowed;
          ASSERT_TRUE(Listed(lists.shadows, x, y)) << "shadow " << a.a << " at " << x << "," << y;
        }
      }
    EXPECT_GT(shadowed, 0);
    // A tile every pixel of which is outside the piece's reach and beyond
    // e = 110 (a shadow below e^-110) does not list it.
    const int tile = kyx::kDebrisReachTile;
    for (int ty = 0; ty < (kH + tile - 1) / tile; ++ty)
      for (int tx = 0; tx < kW / tile; ++tx) {
        bool uncovered = true, far = true;
        for (int y = ty * tile; y < std::min((ty + 1) * tile, kH); ++y)
          for (int x = tx * tile; x < (tx + 1) * tile; ++x) {
            uncovered = uncovered && !model.covers(x, y);
            far = far && (TexelU(y, kH) >= 0.08f || model.e(x, y) > 110.0f);
          }
        if (!uncovered) continue;
        EXPECT_FALSE(Listed(lists.pieces, tx * tile, ty * tile)) << "tile " << tx << "," << ty;
        shadowOnlyTiles += Listed(lists.shadows, tx * tile, ty * tile) ? 1 : 0;
        if (!far) continue;
        ++farTiles;
        EXPECT_FALSE(Listed(lists.shadows, tx * tile, ty * tile)) << "tile " << tx << "," << ty;
      }
    EXPECT_GT(farTiles, 0);
    EXPECT_GT(shadowOnlyTiles, 0) << "the shadow must reach beyond the piece for the lists to differ";
  }
}

}  // namespace
}  // namespace kyxtest
