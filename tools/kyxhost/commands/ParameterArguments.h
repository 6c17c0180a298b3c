// The --param Name=Value arguments of `render` and `bench`, resolved against
// a plugin's parameter table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kyxhost {

class PluginInstance;
class PluginLibrary;

struct ParameterSetting {
  std::uint32_t index = 0;
  float value = 0.0f;
};

// Name: the parameter's name or display name (PluginLibrary::FindParameter).
// Value: a number; for an option parameter also an element label (its value
// is sent); for a boolean also on/off, true/false, yes/no. False with *error
// naming the bad argument and what would have been accepted.
bool ResolveParameterArguments(const PluginLibrary& library, const std::vector<std::string>& arguments,
                               std::vector<ParameterSetting>* settings, std::string* error);

// Sends each setting (8); false with *error on the first the plugin refuses.
bool ApplyParameterSettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings,
                            std::string* error);

}  // namespace kyxhost
