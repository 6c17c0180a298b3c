// The --param arguments of `render`, `bench` and `live`, resolved against a
// plugin's parameter table: Name=Value everywhere, and for `render` also
// Name=V0@T0,V1@T1,... (values at media times in seconds, ParameterRamp.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/ParameterRamp.h"

namespace kyxhost {

class PluginInstance;
class PluginLibrary;

struct ParameterSetting {
  std::uint32_t index = 0;
  float value = 0.0f;
};

// Name: the parameter's name or display name (PluginLibrary::FindParameter).
// Value: a number; for an option parameter also an element label (its value
// is sent); for a boolean also on/off, true/false, yes/no; never a value
// that is not finite. False with *error naming the bad argument and what
// would have been accepted. `notes` (optional) gets one line for each
// argument whose value lies outside the range or options the plugin gives.
bool ResolveParameterArguments(const PluginLibrary& library, const std::vector<std::string>& arguments,
                               std::vector<ParameterSetting>* settings, std::string* error,
                               std::vector<std::string>* notes = nullptr);

// As ResolveParameterArguments, and a value may be V0@T0,V1@T1,...: values
// as above at finite times that increase. A plain value is a one-key ramp.
bool ResolveParameterRamps(const PluginLibrary& library, const std::vector<std::string>& arguments,
                           std::vector<ParameterRamp>* ramps, std::string* error,
                           std::vector<std::string>* notes = nullptr);

// Sends each setting (8); false with *error on the first the plugin refuses.
bool ApplyParameterSettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings,
                            std::string* error);

}  // namespace kyxhost
