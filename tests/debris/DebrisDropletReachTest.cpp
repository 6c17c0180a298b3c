// The reach list of a droplet material: a droplet is listed in every tile
// where the composite draws it, and not in the tiles that its reach circle
// touches but its shape and its end-of-life blob do not. The pictures with
// and without the list are the same to the bit.
#include <algorithm>
#include <cmath>

#include "DebrisGlTest.h"
#include "debris/DebrisState.h"

namespace kyxtest {
namespace {

class DebrisDropletReach : public DebrisGlTest {};

constexpr int kW = 640, kH = 360;
constexpr float kDt = 1.0f / 30.0f;
constexpr int kPiece = 53;  // in the third word of the list

bool Listed(const Picture& list, int x, int y) {
  const Rgba& t = list.at(x / kyx::kDebrisReachTile, y / kyx::kDebrisReachTile);
  const float words[] = {t.r, t.g, t.b, t.a};
  return (static_cast<unsigned>(words[kPiece / 24]) >> (kPiece % 24)) & 1u;
}

double SmoothStep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// From the composite's definition of a droplet: its body is the ellipse |q| < 1
// (sz across, sz * along the travel), and near the end of its life a blob
// 0.85 exp(-1.6 r^2) * 0.35 endB (1 - 0.85 endB) around it, r in units of sz,
// counts where it is above 0.001. Beyond both it draws nothing.
struct DropletModel {
  PieceState piece;
  kyx::DebrisMaterial m;
  double aspect = static_cast<double>(kW) / kH;
  double persp() const { return 2.0 / std::max(2.0 + piece.z(), 0.35); }
  double cx() const { return aspect / 2 + (piece.x() * aspect - aspect / 2) * persp(); }
  double cy() const { return 0.5 + (piece.y() - 0.5) * persp(); }
  double distance(int x, int y) const {
    const double dx = TexelU(x, kW) * aspect - cx(), dy = TexelU(y, kH) - cy();
    return std::sqrt(dx * dx + dy * dy);
  }
  double spd() const { return std::hypot(piece.vx() * aspect, piece.vy()) * persp(); }
  double sz0() const { return piece.size() * persp(); }
  double ext() const { return sz0() * (1.0 + m.mStretch * spd() * 8.0) * (1.0 + m.mExpand) * 1.7 + spd() * kDt * 1.5; }
  double shape() const {
    const double life = piece.life();
    const double endB = 1.0 - SmoothStep(0.0, 0.5, life);
    const double sz = sz0() * (1.0 + m.mExpand * (1.0 - life)) * (1.0 + 0.35 * endB);
    const double along = 1.0 + m.mStretch * spd() * 8.0 + spd() * kDt * 0.5 / std::max(sz, 1e-4);
    const double peak = 0.85 * 0.35 * endB * (1.0 - 0.85 * endB);
    const double blob = peak > 0.001 ? std::sqrt(std::log(peak / 0.001) / 1.6) : 0.0;
    return sz * std::max(along, blob);
  }
};

TEST_F(DebrisDropletReach, ListedWhereverItDrawsAndNotWhereOnlyItsCircleReaches) {
  const struct {
    const char* name;
    Row row;
    float vx, vy, life, size, z;
    bool circleWider;  // the reach circle reaches tiles that the shape does not
  } cases[] = {
      {"water at rest", kWater, 0.0f, 0.0f, 1.0f, 0.05f, 0.0f, true},
      {"water falling fast, stretched", kWater, 0.2f, -0.9f, 0.9f, 0.04f, 0.0f, true},
      {"water dying, its blob wider than the circle", kWater, 0.0f, -0.1f, 0.25f, 0.05f, 0.0f, false},
      {"viscous towards the camera", kViscous, -0.1f, 0.3f, 0.7f, 0.03f, -0.6f, true},
  };
  rig().SetEffectOutput(FlatEffect(kFxWidth, kFxHeight, 0, 0, 0, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig().SetMaterial(Material(c.row));
    PieceState piece = LivePiece(Material(c.row), 0.45f, 0.55f);
    piece.s0.b = c.vx;
    piece.s0.a = c.vy;
    piece.s1.r = c.life;
    piece.s2.r = c.size;
    piece.s3.r = c.z;
    DebrisState state{};
    state[kPiece] = piece;
    rig().WriteState(state);
    const ReachLists lists = rig().ListReach(kW, kH, kDt);
    const Picture& list = lists.pieces;
    rig().ClearReachList();  // every piece visited
    const Picture all = rig().Render(kW, kH, kDt);
    rig().SetReachList(lists);
    const Picture listed = rig().Render(kW, kH, kDt);
    rig().ClearReachList();

    int drawn = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const Rgba& a = all.at(x, y);
        const Rgba& b = listed.at(x, y);
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
        if (a.a > 0.0f) {
          ++drawn;
          ASSERT_TRUE(Listed(list, x, y)) << "coverage " << a.a << " at " << x << "," << y;
        }
      }
    EXPECT_GT(drawn, 0);

    // A tile all of whose pixels are clearly beyond the droplet's shape (5%
    // and two pixels) does not list it, though its reach circle may touch it.
    const DropletModel model{piece, Material(c.row)};
    const double beyond = std::min(model.shape() * 1.05 + 2.0 / kH, model.ext());
    const int tile = kyx::kDebrisReachTile;
    int inCircleOnly = 0;
    for (int ty = 0; ty < (kH + tile - 1) / tile; ++ty)
      for (int tx = 0; tx < kW / tile; ++tx) {
        double nearest = 1e9;
        for (int y = ty * tile; y < std::min((ty + 1) * tile, kH); ++y)
          for (int x = tx * tile; x < (tx + 1) * tile; ++x) nearest = std::min(nearest, model.distance(x, y));
        if (nearest <= beyond) continue;
        if (nearest < model.ext() - 1.0 / kH) ++inCircleOnly;
        EXPECT_FALSE(Listed(list, tx * tile, ty * tile)) << "tile " << tx << "," << ty;
      }
    if (c.circleWider)
      EXPECT_GT(inCircleOnly, 0);
    else
      EXPECT_EQ(inCircleOnly, 0);
  }
}

}  // namespace
}  // namespace kyxtest
