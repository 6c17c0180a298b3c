#include "debris/DebrisMaterials.h"

#include <algorithm>
#include <cmath>

namespace kyx {

int BoundAutoMaterial(int autoMaterial) { return std::clamp(autoMaterial, 0, kDebrisMaterialCount - 1); }

int SelectDebrisMaterialRow(float materialValue, int autoMaterial) {
  // Host values are 0..11; bound anything wild so the rounding stays defined.
  const float bounded = std::isnan(materialValue) ? 0.0f : std::clamp(materialValue, -1.0e6f, 1.0e6f);
  const long m = std::lround(bounded);
  const long row = m > 1 ? m - 2 : autoMaterial;
  return static_cast<int>(std::clamp<long>(row, 0, kDebrisMaterialCount - 1));
}

}  // namespace kyx
