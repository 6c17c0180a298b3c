// Debris material rows for tests, found by their Material label in the one
// table, so no test restates the table's order.
#pragma once

#include <string_view>

#include "debris/DebrisMaterials.h"

namespace kyxtest {

// The row whose label is `label`; -1 when there is none (a compile error
// where the result is used as a constant).
constexpr int RowLabelled(std::string_view label) {
  for (int row = 0; row < kyx::kDebrisMaterialCount; ++row)
    if (label == kyx::kDebrisMaterials[row].label) return row;
  return -1;
}

// The Material option value that selects a row: "None" is 0, "Auto" 1.
constexpr float MaterialValueOf(int row) { return static_cast<float>(row + 2); }

// The first row that draws with `shape`.
constexpr int FirstRowOfShape(int shape) {
  for (int row = 0; row < kyx::kDebrisMaterialCount; ++row)
    if (kyx::kDebrisMaterials[row].values.mShape == shape) return row;
  return -1;
}

}  // namespace kyxtest
