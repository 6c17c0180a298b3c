// Small masks written as text in tests: one string per row, top row first,
// '#' on and '.' off.
#pragma once

#include <string>
#include <vector>

#include "tests/quality/Mask.h"

namespace kyx_quality {

inline Mask MaskFromRows(const std::vector<std::string>& rows) {
  Mask mask(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int row = 0; row < mask.height; ++row)
    for (int x = 0; x < mask.width; ++x) mask.At(x, mask.height - 1 - row) = rows[row][x] == '#' ? 1 : 0;
  return mask;
}

inline std::vector<std::string> RowsOf(const Mask& mask) {
  std::vector<std::string> rows(mask.height, std::string(mask.width, '.'));
  for (int row = 0; row < mask.height; ++row)
    for (int x = 0; x < mask.width; ++x)
      if (mask.At(x, mask.height - 1 - row)) rows[row][x] = '#';
  return rows;
}

}  // namespace kyx_quality
