// Sends a set of parameter ramps to an instance frame by frame, the way a
// host sends a moved control: a set call (8) only when the value changed
// since the last one sent, and every value on the first frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/ParameterRamp.h"

namespace kyxhost {

class PluginInstance;

class ParameterTimeline {
 public:
  explicit ParameterTimeline(std::vector<ParameterRamp> ramps);

  // The values at media time `seconds`. False with *error naming the value
  // and the parameter on the first set call the plugin refuses.
  bool Send(PluginInstance& instance, double seconds, std::string* error);

 private:
  std::vector<ParameterRamp> ramps_;
  std::vector<float> sent_;
  bool first_ = true;
};

}  // namespace kyxhost
