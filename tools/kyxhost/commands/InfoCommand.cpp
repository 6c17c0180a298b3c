/*
 * Runs `kyxhost info`. It loads the plugin and reads its parameter table from the library or, with
 * --instance, from a 64x64 instance made in an off-screen context. It then prints the identity
 * block and an aligned parameter table to standard output. The plugin's log is echoed before any
 * kyxhost error line, so the plugin's own reasons come first. The exit code is 2 when the context
 * or plugin cannot be made, 3 for a refused instance and 4 when standard output cannot be flushed.
 */
#include "tools/kyxhost/commands/InfoCommand.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/kyxhost/commands/PluginLogOutput.h"
#include "tools/kyxhost/commands/StandardOutput.h"
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {
namespace {

// %g keeps the form short, e.g. 0.5 prints as "0.5" and 1 as "1", so the columns stay narrow.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

void PrintIdentity(const PluginLibrary& plugin) {
  const PluginIdentity& id = plugin.Identity();
  const PluginCapabilities& caps = plugin.Capabilities();
  std::printf("plugin: %s\n", plugin.Path().c_str());
  std::printf("unique id: %s\n", id.uniqueId.c_str());
  std::printf("name: %s\n", id.name.c_str());
  std::printf("api version: %u.%u\n", id.apiMajor, id.apiMinor);
  // The version, description and about lines exist only in the extended info; without it one
  // placeholder line stands in for them.
  if (id.hasExtendedInfo) {
    std::printf("plugin version: %u.%u\n", id.pluginMajor, id.pluginMinor);
    std::printf("description: %s\n", id.description.c_str());
    std::printf("about: %s\n", id.about.c_str());
  } else {
    std::printf("plugin version: (no extended info)\n");
  }
  std::printf("type: %s (%u)\n", PluginTypeName(id.type), id.type);
  std::printf("capabilities:\n");
  std::printf("  set time: %s\n", caps.setTime ? "yes" : "no");
  std::printf("  minimum inputs: %u\n", caps.minInputs);
  std::printf("  maximum inputs: %u\n", caps.maxInputs);
  std::printf("  top-left texture orientation: %s\n", caps.topLeftOrientation ? "yes" : "no");
}

// One aligned row per parameter; the same code prints the table read with
// and without an instance, so the two outputs compare line by line.
void PrintParameterTable(const std::vector<ParameterInfo>& table) {
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"index", "name", "display name", "type", "default", "range", "visible", "group", "options"});
  for (const ParameterInfo& p : table) {
    std::string options;
    // The options are joined as "label=value" pairs separated by commas, e.g. "Off=0, On=1".
    for (const OptionElement& o : p.options) options += (options.empty() ? "" : ", ") + o.label + "=" + Number(o.value);
    rows.push_back({std::to_string(p.index), p.name, p.displayName.empty() ? "-" : p.displayName,
                    std::string(ParameterTypeName(p.type)) + " (" + std::to_string(p.type) + ")",
                    Number(p.defaultValue), Number(p.min) + ".." + Number(p.max) + (p.hasRange ? "" : " (none)"),
                    p.visible ? "yes" : "no", p.group.empty() ? "-" : p.group, options.empty() ? "-" : options});
  }
  // Each column is as wide as its longest cell, header row included.
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  std::printf("parameters: %zu\n", table.size());
  for (const auto& row : rows) {
    std::string line = " ";
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += " " + row[c];
      // Padding goes after every column but the last, so lines end without blanks. For a column 5
      // wide holding "name", this adds 2 spaces: one to fill the column and one to separate it
      // from the next.
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 1, ' ');
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int RunInfoCommand(const InfoOptions& options) {
  std::string error;
  // The context comes first: a plugin may look for one even while loading,
  // and it must outlive the instance.
  std::unique_ptr<GlContext> context;
  if (options.throughInstance) {
    context = GlContext::Create(&error);
    if (!context) {
      std::fprintf(stderr, "kyxhost: %s\n", error.c_str());
      return 2;
    }
  }
  std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(options.plugin, &error);
  EchoPluginLog();
  if (!plugin) {
    std::fprintf(stderr, "kyxhost: %s\n", error.c_str());
    return 2;
  }
  // The library's table is read first. With --instance the instance's table replaces it, so one
  // printer serves both.
  std::vector<ParameterInfo> table = plugin->Parameters();
  if (options.throughInstance) {
    // The instance lives only in this block, so it ends before the plugin and context declared
    // above it.
    std::unique_ptr<PluginInstance> instance = PluginInstance::Create(*plugin, {0, 0, 64, 64}, &error);
    if (!instance) {
      EchoPluginLog();
      std::fprintf(stderr, "kyxhost: %s\n", error.c_str());
      return 3;
    }
    table = instance->ReadParameters();
  }
  // Whatever the plugin logged while making the instance and answering goes out before the report.
  EchoPluginLog();
  PrintIdentity(*plugin);
  PrintParameterTable(table);
  return FlushStandardOutput() ? 0 : 4;
}

}  // namespace kyxhost
