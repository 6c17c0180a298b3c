/*
 * Clamps a parameter's stored value for use and checks option choices against the labels.
 */
#include "ffgl/ffglqs/Param.h"

#include <algorithm>

namespace ffglqs {

float Param::GetUsedValue() const { return std::clamp(value_, GetMin(), GetMax()); }

void ParamOption::SetValue(float value) {
  // value >= 0 is false for NaN as well.
  if (value >= 0.0f && value < static_cast<float>(labels_.size())) {
    // Truncation picks the label: 2.7 with three labels selects index 2 and keeps 2.7.
    const std::size_t whole = static_cast<std::size_t>(value);
    if (whole < labels_.size()) {
      StoreValue(value);
      current_ = whole;
      return;
    }
  }
  StoreValue(0.0f);
  current_ = 0;
}

}  // namespace ffglqs
