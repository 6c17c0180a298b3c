// The composite of every material over a moving performer, as the frame
// pipeline draws it: with the reach list the stage's own pass makes, the
// picture is the one that visits every piece, to the bit; a list that leaves
// pieces out changes it, so the composite does read the list. What each
// shape draws is pinned by the render model (DebrisRenderModelTest).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "DebrisGlTest.h"

namespace kyxtest {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Effect output with colour and alpha varying over the frame, so the pieces'
// atlas tiles and the light around them differ from piece to piece.
Picture VaryingEffect() {
  Picture p = Picture::Filled(kFxWidth, kFxHeight, Rgba{});
  for (int y = 0; y < kFxHeight; ++y)
    for (int x = 0; x < kFxWidth; ++x) {
      const float u = TexelU(x, kFxWidth), v = TexelU(y, kFxHeight);
      const float a = 0.4f + 0.6f * v;
      p.at(x, y) = {u * a, (1.0f - u) * a, 0.5f * a, a};
    }
  return p;
}

// Per 16 x 16 tile a different choice of pieces: some tiles list all, some
// none, the rest a scatter of bits in every word.
Picture ScatteredReachList() {
  const int w = (kFxWidth + 15) / 16, h = (kFxHeight + 15) / 16;
  Picture list = Picture::Filled(w, h, Rgba{});
  unsigned seed = 12345u;
  auto word = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) & 0xFFFFFFu);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int kind = (x + 2 * y) % 5;
      const float all = 16777215.0f;
      list.at(x, y) = kind == 0 ? Rgba{all, all, all, all} : kind == 1 ? Rgba{} : Rgba{word(), word(), word(), word()};
    }
  return list;
}

bool SamePicture(const Picture& a, const Picture& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Rgba)) == 0;
}

int PixelsChanged(const Picture& out, const Picture& fx) {
  int changed = 0;
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const Rgba& o = out.pixels[i];
    const Rgba& f = fx.pixels[i];
    changed += std::abs(o.r - f.r) + std::abs(o.g - f.g) + std::abs(o.b - f.b) + std::abs(o.a - f.a) > 0.01f;
  }
  return changed;
}

class DebrisCompositeList : public DebrisGlTest, public ::testing::WithParamInterface<Row> {};

TEST_P(DebrisCompositeList, TheStagesReachListGivesThePictureOfEveryPieceVisited) {
  const kyx::DebrisMaterial& m = Material(GetParam());
  rig().SetMaterial(m);
  UseMovingPerformer(0.8f, 0.8f);
  const Picture fx = VaryingEffect();
  rig().SetEffectOutput(fx);
  FrameInputs in;
  in.amount = 1.0f;
  for (int frame = 0; frame < 24; ++frame) rig().Step(in);

  rig().ClearReachList();
  const Picture all = rig().Render(kFxWidth, kFxHeight, kDt);
  EXPECT_GT(PixelsChanged(all, fx), 100) << "the pieces must show for the comparison to mean anything";

  rig().SetReachList(rig().ListReach(kFxWidth, kFxHeight, kDt));
  EXPECT_TRUE(SamePicture(rig().Render(kFxWidth, kFxHeight, kDt), all)) << "with the stage's reach list";

  rig().SetReachList(ScatteredReachList());
  EXPECT_FALSE(SamePicture(rig().Render(kFxWidth, kFxHeight, kDt), all)) << "the list must leave pieces out";
}

INSTANTIATE_TEST_SUITE_P(Materials, DebrisCompositeList, ::testing::Range(0, kyx::kDebrisMaterialCount),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name;
                           for (const char* c = RowName(info.param); *c; ++c)
                             if (*c != ' ') name += *c;
                           return name;
                         });

}  // namespace
}  // namespace kyxtest
