// What a user should hear when an opaque input meets a plugin that finds its
// performer in the input's alpha: the whole frame then counts as the
// performer. Read from the plugin's own parameter table: a `Mask_Source`
// option parameter set to an option whose label names alpha, and, for the
// way out, a `Matte` option parameter still at its default.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {

// The note (one line, without "note: ") for an input without alpha, given the
// plugin's parameters and the value each one has; empty when the plugin does
// not take its performer from the alpha as set.
std::string OpaqueInputNote(const std::vector<ParameterInfo>& parameters,
                            const std::function<float(std::uint32_t index)>& valueOf);

}  // namespace kyxhost
