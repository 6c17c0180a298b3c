#include "tools/kyxhost/commands/ParameterArguments.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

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
  for (const OptionElement& o : p.options)
    if (o.label == text) return *value = o.value, true;
  for (const OptionElement& o : p.options)
    if (SameIgnoringCase(o.label, text)) return *value = o.value, true;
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

}  // namespace

bool ResolveParameterArguments(const PluginLibrary& library, const std::vector<std::string>& arguments,
                               std::vector<ParameterSetting>* settings, std::string* error) {
  settings->clear();
  for (const std::string& argument : arguments) {
    std::size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
      *error = "--param " + argument + ": expected Name=Value";
      return false;
    }
    std::string name = argument.substr(0, equals);
    std::string text = argument.substr(equals + 1);
    int index = library.FindParameter(name);
    if (index < 0) {
      *error = "--param " + argument + ": the plugin has no parameter \"" + name + "\" (it has: " +
               KnownNames(library) + ")";
      return false;
    }
    const ParameterInfo& p = library.Parameters()[static_cast<std::size_t>(index)];
    ParameterSetting setting;
    setting.index = p.index;
    if (!ParseNumber(text, &setting.value) && !ParseLabel(p, text, &setting.value)) {
      *error = "--param " + argument + ": \"" + text + "\" is not a number";
      if (!p.options.empty()) {
        *error += " nor one of the labels";
        for (const OptionElement& o : p.options) *error += " \"" + o.label + "\"";
      }
      return false;
    }
    settings->push_back(setting);
  }
  return true;
}

bool ApplyParameterSettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings,
                            std::string* error) {
  for (const ParameterSetting& s : settings) {
    if (instance.SetParameter(s.index, s.value) != ffgl::kSuccess) {
      *error = "the plugin refused the value " + std::to_string(s.value) + " for parameter " +
               instance.Library().Parameters()[s.index].name;
      return false;
    }
  }
  return true;
}

}  // namespace kyxhost
