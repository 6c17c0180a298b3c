/*
 * Builds the debris tests' input pictures and pieces by evaluating simple closed forms at each
 * texel centre or from the material's own ranges.
 */
#include "DebrisFixtures.h"

#include <algorithm>
#include <cmath>

namespace kyxtest {

float Disc::Depth(float u, float v) const {
  // u is scaled by the aspect so distances are in frame heights and the disc stays round.
  const float dx = (u - 0.5f) * kAspect;
  const float dy = v - 0.5f;
  return radius - std::sqrt(dx * dx + dy * dy);
}

Picture Disc::MaskField(int w, int h) const {
  Picture p = Picture::Filled(w, h, Rgba{});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float d = Depth(TexelU(x, w), TexelU(y, h));
      Rgba& o = p.at(x, y);
      o.r = d > 0 ? 1.0f : 0.0f;
      // g saturates 0.02 frame heights from the edge, b at 0.1. Example: d = 0.01 gives g 0.75 and
      // b 0.55.
      o.g = std::clamp(0.5f + d / 0.04f, 0.0f, 1.0f);
      o.b = std::clamp(0.5f + d / 0.2f, 0.0f, 1.0f);
      o.a = 0.5f;
    }
  }
  return p;
}

Picture FlatField(int w, int h, Rgba value) { return Picture::Filled(w, h, value); }

Picture FlatEffect(int w, int h, float r, float g, float b, float a) {
  return Picture::Filled(w, h, Rgba{r * a, g * a, b * a, a});
}

PieceState LivePiece(const kyx::DebrisMaterial& m, float x, float y) {
  PieceState p{};
  p.s0 = {x, y, 0, 0};
  // Life starts at 1, and mG is stored clamped to at least 0.
  p.s1 = {1, std::max(m.mG, 0.0f), 0, 0};
  p.s2 = {(m.mSizeMin + m.mSizeMax) * 0.5f, 0, 0, 1};
  p.s3 = {0, 0, 0, 0};
  return p;
}

const kyx::DebrisMaterial& Material(Row row) { return kyx::DebrisMaterialRow(row); }

const char* RowName(Row row) { return kyx::kDebrisMaterials[row].label; }

}  // namespace kyxtest
