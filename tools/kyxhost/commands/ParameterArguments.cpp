/*
 * Parses --param text against a plugin's parameter table. ParseArgument splits the name from the
 * value text, finds the row, and hands each comma piece to ParseKey, which reads an optional @time
 * and a value as a number, an option label or a boolean word. ResolveParameterArguments keeps only
 * single plain values as settings, ResolveParameterRamps keeps every key list as a ParameterRamp,
 * and both add at most one out-of-range note per argument. ApplyParameterSettings sends the
 * settings in order to a live instance.
 */
#include "tools/kyxhost/commands/ParameterArguments.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {
namespace {

// ASCII case folding through tolower; strings of different lengths never match.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The whole text must be consumed: "2x" fails on the leftover "x", and an overflowing value sets
// errno and fails. strtof also reads "inf" and "nan", which ParseKey refuses later.
bool ParseNumber(const std::string& text, float* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  *value = v;
  return true;
}

bool ParseLabel(const ParameterInfo& p, const std::string& text, float* value) {
  // An exact label wins before a case-insensitive one, so labels that differ only in case each
  // stay reachable.
  for (const OptionElement& o : p.options)
    if (o.label == text) return *value = o.value, true;
  for (const OptionElement& o : p.options)
    if (SameIgnoringCase(o.label, text)) return *value = o.value, true;
  // Only booleans take these words, and only when no label matched.
  if (p.type == ffgl::FF_TYPE_BOOLEAN) {
    for (const char* on : {"on", "true", "yes"})
      if (SameIgnoringCase(text, on)) return *value = 1.0f, true;
    for (const char* off : {"off", "false", "no"})
      if (SameIgnoringCase(text, off)) return *value = 0.0f, true;
  }
  return false;
}

std::string KnownNames(const PluginLibrary& library) {
  std::string names;
  for (const ParameterInfo& p : library.Parameters()) names += (names.empty() ? "" : ", ") + p.name;
  return names;
}

// "4", "0.25", "-1e-3" (as %g prints them).
std::string Number(double value) {
  char text[32];
  // %g keeps six significant digits, so 0.1234567 prints as 0.123457.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

bool ParseSeconds(const std::string& text, double* seconds) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  *seconds = v;
  return true;
}

// One key of `argument`: "V@T" in a ramp, "V" otherwise. The time must come
// after `previous` (the last key so far, if any).
bool ParseKey(const ParameterInfo& p, const std::string& argument, const std::string& piece, bool ramp,
              const ParameterKey* previous, ParameterKey* key, std::string* error) {
  // Without a ramp the whole piece is the value, and key->seconds keeps its default.
  std::string valueText = piece;
  if (ramp) {
    std::size_t at = piece.find('@');
    if (at == std::string::npos) {
      *error = "--param " + argument + ": \"" + piece + "\" has no @TIME (a ramp is V0@T0,V1@T1,... in seconds)";
      return false;
    }
    valueText = piece.substr(0, at);
    const std::string timeText = piece.substr(at + 1);
    if (!ParseSeconds(timeText, &key->seconds) || !std::isfinite(key->seconds)) {
      *error = "--param " + argument + ": \"" + timeText + "\" is not a finite time in seconds";
      return false;
    }
    // Equal times fail too: "1@2,3@2" is refused because 2 is not greater than 2.
    if (previous && !(key->seconds > previous->seconds)) {
      *error = "--param " + argument + ": the times must increase (" + Number(key->seconds) + " s comes after " +
               Number(previous->seconds) + " s)";
      return false;
    }
  }
  // A number is tried before the labels, so a label that reads as a number yields that number, not
  // its option's value.
  if (!ParseNumber(valueText, &key->value) && !ParseLabel(p, valueText, &key->value)) {
    *error = "--param " + argument + ": \"" + valueText + "\" is not a number";
    if (!p.options.empty()) {
      *error += " nor one of the labels";
      for (const OptionElement& o : p.options) *error += " \"" + o.label + "\"";
    }
    return false;
  }
  // Stops the "inf" and "nan" that strtof accepts as numbers.
  if (!std::isfinite(key->value)) {
    *error = "--param " + argument + ": \"" + valueText + "\" is not a finite number";
    return false;
  }
  return true;
}

// One Name=Value argument, or Name=V0@T0,V1@T1,... (any '@' or ',' makes it a
// ramp). *parameter is the row it names; *keys gets one key per value.
bool ParseArgument(const PluginLibrary& library, const std::string& argument, const ParameterInfo** parameter,
                   std::vector<ParameterKey>* keys, std::string* error) {
  std::size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0) {
    *error = "--param " + argument + ": expected Name=Value or Name=V0@T0,V1@T1,...";
    return false;
  }
  std::string name = argument.substr(0, equals);
  std::string text = argument.substr(equals + 1);
  // A negative index means there is no parameter of that name; the error lists every name the
  // plugin has.
  int index = library.FindParameter(name);
  if (index < 0) {
    *error = "--param " + argument + ": the plugin has no parameter \"" + name + "\" (it has: " +
             KnownNames(library) + ")";
    return false;
  }
  const ParameterInfo& p = library.Parameters()[static_cast<std::size_t>(index)];
  *parameter = &p;
  keys->clear();
  // One '@' or ',' anywhere turns every piece into a ramp key, so "0.5@1" is a one-key ramp.
  const bool ramp = text.find_first_of("@,") != std::string::npos;
  std::size_t start = 0;
  // The <= gives the last piece, or an empty text, its turn. For "1@0,2@1" the pieces are "1@0"
  // and "2@1", then start passes the end and the loop stops. A trailing comma yields an empty
  // piece, which ParseKey refuses.
  while (start <= text.size()) {
    std::size_t comma = ramp ? text.find(',', start) : std::string::npos;
    std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    ParameterKey key;
    // Each key is checked against the one before it, so the times must increase.
    if (!ParseKey(p, argument, piece, ramp, keys->empty() ? nullptr : &keys->back(), &key, error)) return false;
    keys->push_back(key);
  }
  return true;
}

// A note when a value lies outside what the plugin declared for the parameter.
void NoteOutOfRange(const ParameterInfo& p, const std::string& argument, const std::vector<ParameterKey>& keys,
                    std::vector<std::string>* notes) {
  if (!notes) return;
  // Options replace the declared min and max with the lowest and highest option value: options 0,
  // 1 and 2 give 0 to 2.
  float low = p.min, high = p.max;
  if (!p.options.empty()) {
    low = high = p.options.front().value;
    for (const OptionElement& o : p.options) low = std::min(low, o.value), high = std::max(high, o.value);
  }
  for (const ParameterKey& key : keys) {
    if (key.value >= low && key.value <= high) continue;
    // The time is named only for a ramp of more than one key.
    std::string where = keys.size() > 1 ? " (at " + Number(key.seconds) + " s)" : "";
    if (!p.options.empty())
      notes->push_back("--param " + argument + ": " + Number(key.value) + where + " is not one of its options " +
                       Number(low) + " to " + Number(high));
    else
      notes->push_back("--param " + argument + ": " + Number(key.value) + where + " is outside its range " +
                       Number(low) + " to " + Number(high) + "; the plugin clamps it to " +
                       Number(key.value < low ? low : high));
    // One note per argument: keys out of range after the first add nothing.
    return;
  }
}

}  // namespace

bool ResolveParameterArguments(const PluginLibrary& library, const std::vector<std::string>& arguments,
                               std::vector<ParameterSetting>* settings, std::string* error,
                               std::vector<std::string>* notes) {
  settings->clear();
  std::vector<ParameterKey> keys;
  for (const std::string& argument : arguments) {
    const ParameterInfo* p = nullptr;
    if (!ParseArgument(library, argument, &p, &keys, error)) return false;
    // A single "V@T" is refused as well, though it makes only one key.
    if (keys.size() > 1 || argument.find('@') != std::string::npos) {
      *error = "--param " + argument + ": a value that moves over time is for render only";
      return false;
    }
    NoteOutOfRange(*p, argument, keys, notes);
    // Exactly one key is left here, since longer lists were refused above.
    settings->push_back({p->index, keys.front().value});
  }
  return true;
}

bool ResolveParameterRamps(const PluginLibrary& library, const std::vector<std::string>& arguments,
                           std::vector<ParameterRamp>* ramps, std::string* error, std::vector<std::string>* notes) {
  ramps->clear();
  std::vector<ParameterKey> keys;
  for (const std::string& argument : arguments) {
    const ParameterInfo* p = nullptr;
    if (!ParseArgument(library, argument, &p, &keys, error)) return false;
    NoteOutOfRange(*p, argument, keys, notes);
    // The third argument is true for a stepped parameter type or for any parameter that has
    // options.
    ramps->emplace_back(p->index, keys, IsSteppedParameterType(p->type) || !p->options.empty());
  }
  return true;
}

bool ApplyParameterSettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings,
                            std::string* error) {
  for (const ParameterSetting& s : settings) {
    // Settings sent before a refusal stay applied. std::to_string prints six decimals, so 0.5
    // shows as 0.500000.
    if (instance.SetParameter(s.index, s.value) != ffgl::kSuccess) {
      *error = "the plugin refused the value " + std::to_string(s.value) + " for parameter " +
               instance.Library().Parameters()[s.index].name;
      return false;
    }
  }
  return true;
}

}  // namespace kyxhost
