// The start of every command that drives a plugin as a host does: a GL
// context, the switches the plugin reads while it loads, the plugin, a
// framebuffer to draw into and an instance, each step reported the same way
// when it fails. Members go in the reverse order: the instance before the
// framebuffer, the plugin and last the context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {

// The plugin's log, then "kyxhost: MESSAGE" on standard error; answers `code`.
int Fail(int code, const std::string& message);

class HostSession {
 public:
  // Each step answers 0, or the command's exit code once it has said why
  // (2 for a context, a switch, a plugin or a framebuffer; 3 for an
  // instance the plugin refuses).

  // An off-screen context of kyxhost's own (not for the live window, whose
  // context is current already).
  int MakeContext();
  // Environment variables the plugin reads while it loads, then the plugin.
  int Load(const std::string& path, const std::vector<std::pair<std::string, std::string>>& switches = {});
  int MakeFramebuffer(int width, int height, std::uint32_t internalFormat = 0x8058 /* GL_RGBA8 */);
  // An instance over the whole framebuffer, then introduced to the plugin as
  // kyxhost 1.0. `checkState` (optional) is handed the context's state from
  // just before the instance was made, right after it was (--check-state).
  int Instantiate(const std::function<void(const HostGlState& before)>& checkState = {});
  // Ends the instance; `before` as for Instantiate.
  void EndInstance(HostGlState* before = nullptr);

  PluginLibrary& Plugin() { return *plugin_; }
  HostFramebuffer& Framebuffer() { return *framebuffer_; }
  PluginInstance& Instance() { return *instance_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::unique_ptr<GlContext> context_;
  std::unique_ptr<PluginLibrary> plugin_;
  std::unique_ptr<HostFramebuffer> framebuffer_;
  std::unique_ptr<PluginInstance> instance_;
  int width_ = 0, height_ = 0;
};

}  // namespace kyxhost
