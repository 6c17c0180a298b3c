/*
 * Holds one ramp per parameter and, on each frame, evaluates every ramp at the frame's time. It
 * sends only values that differ from the last one stored in sent_; on the first call it sends all
 * of them.
 */
#include "tools/kyxhost/lib/ParameterTimeline.h"

#include <utility>

#include "tools/kyxhost/lib/PluginInstance.h"

namespace kyxhost {

ParameterTimeline::ParameterTimeline(std::vector<ParameterRamp> ramps)
    : ramps_(std::move(ramps)), sent_(ramps_.size(), 0.0f) {}

bool ParameterTimeline::Send(PluginInstance& instance, double seconds, std::string* error) {
  for (std::size_t i = 0; i < ramps_.size(); ++i) {
    const float value = ramps_[i].ValueAt(seconds);
    if (!first_ && value == sent_[i]) continue;
    if (instance.SetParameter(ramps_[i].Index(), value) != ffgl::kSuccess) {
      *error = "the plugin refused the value " + std::to_string(value) + " for parameter " +
               instance.Library().Parameters()[ramps_[i].Index()].name;
      return false;
    }
    // The value is stored only after the plugin accepts it. If a value is refused, neither sent_
    // nor first_ changes, so the next call sends it again.
    sent_[i] = value;
  }
  first_ = false;
  return true;
}

}  // namespace kyxhost
