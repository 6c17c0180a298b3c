// A parameter value that follows media time: keys at strictly increasing
// times, the first key's value held before it and the last key's after it.
// Between two keys a continuous parameter moves in a straight line; a stepped
// one (an option, a switch, an event) keeps the earlier key's value until the
// next key. A single key is a constant.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kyxhost {

struct ParameterKey {
  double seconds = 0.0;
  float value = 0.0f;
};

class ParameterRamp {
 public:
  // `keys` must not be empty and their times must increase.
  ParameterRamp(std::uint32_t index, std::vector<ParameterKey> keys, bool stepped)
      : index_(index), keys_(std::move(keys)), stepped_(stepped) {}

  std::uint32_t Index() const { return index_; }
  const std::vector<ParameterKey>& Keys() const { return keys_; }
  bool Stepped() const { return stepped_; }

  float ValueAt(double seconds) const;

 private:
  std::uint32_t index_;
  std::vector<ParameterKey> keys_;
  bool stepped_;
};

// Whether a parameter of FFGL type `type` takes whole steps rather than
// moving smoothly between keys.
bool IsSteppedParameterType(std::uint32_t type);

}  // namespace kyxhost
