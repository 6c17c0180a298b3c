/*
 * Evaluates a ramp at a media time by a binary search for the key in force, then either holds that
 * key's value or interpolates towards the next key; IsSteppedParameterType decides which of the
 * two a parameter gets.
 */
#include "tools/kyxhost/lib/ParameterRamp.h"

#include <algorithm>

#include "ffgl/FFGL.h"

namespace kyxhost {

float ParameterRamp::ValueAt(double seconds) const {
  // The first key later than `seconds`; the one before it is in force.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), seconds,
                               [](double t, const ParameterKey& key) { return t < key.seconds; });
  if (next == keys_.begin()) return keys_.front().value;
  if (next == keys_.end()) return keys_.back().value;
  const ParameterKey& from = *(next - 1);
  if (stepped_) return from.value;
  // Key times strictly increase, so the divisor is positive. For example, keys (1 s, 0) and (3 s,
  // 1) at 2 s give along 0.5 and a value of 0.5.
  const double along = (seconds - from.seconds) / (next->seconds - from.seconds);
  return static_cast<float>(from.value + (static_cast<double>(next->value) - from.value) * along);
}

bool IsSteppedParameterType(std::uint32_t type) {
  return type == ffgl::FF_TYPE_OPTION || type == ffgl::FF_TYPE_BOOLEAN || type == ffgl::FF_TYPE_EVENT;
}

}  // namespace kyxhost
