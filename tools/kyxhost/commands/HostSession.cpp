/*
 * Carries out HostSession's steps and the shared Fail reporter. Each step keeps what it made in a
 * member, and later steps read those members. Instantiate dereferences plugin_ and sizes the
 * instance from width_ and height_, which only MakeFramebuffer sets. Load and MakeFramebuffer must
 * therefore succeed before it.
 */
#include "tools/kyxhost/commands/HostSession.h"

#include <cstdio>

#include "tools/kyxhost/commands/PluginLogOutput.h"
#include "tools/kyxhost/lib/Environment.h"

namespace kyxhost {

int Fail(int code, const std::string& message) {
  // The plugin's log is echoed first, so its own messages appear above kyxhost's reason.
  EchoPluginLog();
  std::fprintf(stderr, "kyxhost: %s\n", message.c_str());
  return code;
}

int HostSession::MakeContext() {
  std::string error;
  context_ = GlContext::Create(&error);
  return context_ ? 0 : Fail(2, error);
}

int HostSession::Load(const std::string& path, const std::vector<std::pair<std::string, std::string>>& switches) {
  for (const auto& [name, value] : switches)
    if (!SetEnvironmentValue(name.c_str(), value.c_str())) return Fail(2, "cannot set " + name);
  std::string error;
  plugin_ = PluginLibrary::Load(path, &error);
  return plugin_ ? 0 : Fail(2, error);
}

int HostSession::MakeFramebuffer(int width, int height, std::uint32_t internalFormat) {
  framebuffer_ = std::make_unique<HostFramebuffer>(width, height, internalFormat);
  if (!framebuffer_->Complete())
    return Fail(2, "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " framebuffer");
  // The size is kept only for a complete framebuffer; Instantiate makes the instance's viewport
  // from it.
  width_ = width;
  height_ = height;
  return 0;
}

int HostSession::Instantiate(const std::function<void(const HostGlState& before)>& checkState) {
  // The state is captured before Create so checkState can see what the plugin changed while making
  // its instance.
  const HostGlState before = CaptureHostState();
  std::string error;
  instance_ = PluginInstance::Create(
      *plugin_, {0, 0, static_cast<ffgl::FFUInt32>(width_), static_cast<ffgl::FFUInt32>(height_)}, &error);
  if (!instance_) return Fail(3, error);
  if (checkState) checkState(before);
  instance_->SetHostInfo("kyxhost", "1.0");
  return 0;
}

void HostSession::EndInstance(HostGlState* before) {
  // The state is captured while the instance still exists, so the caller can compare it with the
  // state after the plugin has torn down.
  if (before) *before = CaptureHostState();
  instance_.reset();
}

}  // namespace kyxhost
