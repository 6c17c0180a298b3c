// One instance of a loaded plugin, driven the way a host drives it. Create
// sends 18 in the GL context that is current; that same context must be
// current for every later call and for the destructor (which sends 19). The
// PluginLibrary must outlive its instances.
//
// A host frame:
//   instance->SetTime(t);                 // 20
//   instance->SetBeatInfo(bpm, phase);    // 38
//   instance->SetParameter("Mix", 0.5f);  // 8, when a value changes
//   instance->Process(framebuffer, input);// 17
//   auto deviations = kyxhost::CheckContextState(instance->ExpectedHostState(framebuffer));
//
// Results are FFGL result codes (ffgl::kSuccess / ffgl::kFail).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGL.h"
#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {

class HostFramebuffer;
class InputTexture;

class PluginInstance {
 public:
  // Instantiate (18) with `viewport`. Null with *error set when the plugin
  // answers failure or a null handle.
  static std::unique_ptr<PluginInstance> Create(const PluginLibrary& library,
                                                const ffgl::FFGLViewportStruct& viewport, std::string* error);
  ~PluginInstance();  // de-instantiate (19)
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  void* Handle() const { return handle_; }
  const PluginLibrary& Library() const { return library_; }
  // The viewport of 18, or of the last successful resize.
  const ffgl::FFGLViewportStruct& Viewport() const { return viewport_; }

  // 8 and 9: floats bit-cast in UIntValue. By name: the name or display name
  // as PluginLibrary::FindParameter matches it; failure for an unknown name.
  ffgl::FFResult SetParameter(std::uint32_t index, float value);
  ffgl::FFResult SetParameter(const std::string& name, float value);
  float GetParameter(std::uint32_t index) const;
  // 7: the value text, empty when the plugin answers null.
  std::string DisplayText(std::uint32_t index) const;

  ffgl::FFResult SetTime(double seconds);                         // 20
  ffgl::FFResult SetBeatInfo(float bpm, float barPhase);          // 38
  ffgl::FFResult SetHostInfo(const char* name, const char* version);  // 39
  ffgl::FFResult Resize(const ffgl::FFGLViewportStruct& viewport);    // 23
  ffgl::FFResult Connect();                                       // 21
  ffgl::FFResult Disconnect();                                    // 22

  // Process (17) as a host does it: binds `target` for drawing and reading,
  // sets the viewport to Viewport(), and sends one record whose HostFBO is
  // target.Name(). Nothing is restored afterwards: the context is left as the
  // plugin left it, for CheckContextState.
  ffgl::FFResult Process(const HostFramebuffer& target, const InputTexture& input);
  // Any number of inputs; a null entry goes to the plugin as a null texture
  // pointer. An empty vector sends numInputTextures = 0.
  ffgl::FFResult Process(const HostFramebuffer& target, const std::vector<const InputTexture*>& inputs);
  // The same binding, then `record` exactly as given (null allowed).
  ffgl::FFResult Process(const HostFramebuffer& target, const ffgl::ProcessOpenGLStruct* record);

  // The parameter table read again through this instance (PluginLibrary::
  // ReadParameters with the instance handle).
  std::vector<ParameterInfo> ReadParameters() const { return library_.ReadParameters(handle_); }

  // The bindings and viewport a process call must leave behind.
  HostGlState ExpectedHostState(const HostFramebuffer& target) const;

  // Any other code with this instance's handle.
  ffgl::FFMixed Call(std::uint32_t code, ffgl::FFMixed input) const { return library_.Call(code, input, handle_); }

 private:
  PluginInstance(const PluginLibrary& library, void* handle, const ffgl::FFGLViewportStruct& viewport)
      : library_(library), handle_(handle), viewport_(viewport) {}
  ffgl::FFResult ProcessInputs(const HostFramebuffer& target, const InputTexture* const* inputs, std::size_t count);

  const PluginLibrary& library_;
  void* handle_;
  ffgl::FFGLViewportStruct viewport_;
  // The records handed to the plugin are copies, so a plugin that writes to
  // them cannot change the host's textures; kept to avoid per-frame allocation.
  std::vector<ffgl::FFGLTextureStruct> textureRecords_;
  std::vector<ffgl::FFGLTextureStruct*> texturePointers_;
};

}  // namespace kyxhost
