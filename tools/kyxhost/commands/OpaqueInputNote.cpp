/*
 * Builds the opaque-input note. It finds the Mask_Source option parameter and resolves its current
 * value to the nearest option. It goes on only if that option's label contains "alpha". If a Matte
 * parameter is still at its default, each other matte option becomes a --param suggestion. The
 * suggestions, plus a keyed input, are joined as an English list. An empty string means no note
 * applies.
 */
#include "tools/kyxhost/commands/OpaqueInputNote.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kyxhost {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// An option parameter called `name` (its name, or its display name with
// spaces for underscores); null if there is none.
const ParameterInfo* FindOptionParameter(const std::vector<ParameterInfo>& parameters, const std::string& name) {
  std::string spaced = name;
  std::replace(spaced.begin(), spaced.end(), '_', ' ');
  for (const ParameterInfo& p : parameters)
    if (!p.options.empty() && (Lower(p.name) == Lower(name) || Lower(p.displayName) == Lower(spaced))) return &p;
  return nullptr;
}

// The option a value selects: the one whose value is nearest.
const OptionElement& OptionAt(const ParameterInfo& p, float value) {
  const OptionElement* nearest = &p.options.front();
  for (const OptionElement& o : p.options)
    if (std::fabs(o.value - value) < std::fabs(nearest->value - value)) nearest = &o;
  return *nearest;
}

// Falls back to the display name when the parameter has no name.
std::string NameOf(const ParameterInfo& p) { return p.name.empty() ? p.displayName : p.name; }

std::string Quoted(const std::string& label) {
  // A label holding a space or a shell-special character is double-quoted, so the suggested
  // --param can be pasted into a shell.
  return label.find_first_of(" ()'\"&;|<>$`") == std::string::npos ? label : "\"" + label + "\"";
}

}  // namespace

std::string OpaqueInputNote(const std::vector<ParameterInfo>& parameters,
                            const std::function<float(std::uint32_t index)>& valueOf) {
  const ParameterInfo* mask = FindOptionParameter(parameters, "Mask_Source");
  if (!mask) return "";
  const OptionElement& source = OptionAt(*mask, valueOf(mask->index));
  if (Lower(source.label).find("alpha") == std::string::npos) return "";

  std::vector<std::string> ways;
  if (const ParameterInfo* matte = FindOptionParameter(parameters, "Matte")) {
    const OptionElement& fallback = OptionAt(*matte, matte->defaultValue);
    // A matte already chosen makes its own performer.
    if (&OptionAt(*matte, valueOf(matte->index)) != &fallback) return "";
    for (const OptionElement& o : matte->options)
      if (&o != &fallback) ways.push_back("--param " + NameOf(*matte) + "=" + Quoted(o.label));
  }
  ways.push_back("an input keyed with alpha");
  std::string wayOut;
  for (std::size_t i = 0; i < ways.size(); ++i)
    wayOut += (i == 0 ? "" : i + 1 == ways.size() ? " or " : ", ") + ways[i];
  return "the input has no alpha, so " + NameOf(*mask) + " " + Quoted(source.label) +
         " takes the whole frame for the performer; to cut the performer out, use " + wayOut;
}

}  // namespace kyxhost
