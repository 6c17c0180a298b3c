// Model grids as GL textures, for tests that draw a program over the same
// fixture a processor model reads.
#pragma once

#include <vector>

#include "models/Vec.h"
#include "tests/shaders/GlProbe.h"

namespace kyxtest {

// Texel values are kept as floats hold them, so model and program read the same.
inline model::Grid FloatExact(model::Grid grid) {
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) {
      model::V4& v = grid.at(x, y);
      v = {float(v.r), float(v.g), float(v.b), float(v.a)};
    }
  return grid;
}

inline std::vector<float> Texels(const model::Grid& grid) {
  std::vector<float> data;
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) {
      const model::V4& v = grid.at(x, y);
      data.insert(data.end(), {float(v.r), float(v.g), float(v.b), float(v.a)});
    }
  return data;
}

// A linear, edge-clamped RGBA32F texture holding `grid`.
inline GlTexture TextureOf(const model::Grid& grid) { return GlTexture(grid.width(), grid.height(), Texels(grid), true); }

}  // namespace kyxtest
