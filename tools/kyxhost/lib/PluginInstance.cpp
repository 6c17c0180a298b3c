/*
 * Wraps one plugin instance around the library's call entry. Create instantiates at a viewport and
 * keeps the returned handle, every later call passes that handle, and the destructor
 * deinstantiates it. Process copies the input texture records into storage owned by the instance,
 * then binds the target and sets the viewport before the process call. Resize updates viewport_
 * only when the plugin accepts the new size.
 */
#include "tools/kyxhost/lib/PluginInstance.h"

#include "ffgl/GlApi.h"

#include <cstdint>

#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"

namespace kyxhost {
namespace {

// 18 answers the handle in PointerValue or the failure bits in UIntValue (the
// upper half of the pointer is then whatever the plugin left there).
bool IsInstanceHandle(ffgl::FFMixed answer) {
  auto bits = reinterpret_cast<std::uintptr_t>(answer.PointerValue);
  // A consequence of this test is that a real handle whose low half happened to equal the failure
  // code would also be rejected.
  return bits != 0 && (bits & 0xFFFFFFFFu) != ffgl::kFail;
}

}  // namespace

std::unique_ptr<PluginInstance> PluginInstance::Create(const PluginLibrary& library,
                                                       const ffgl::FFGLViewportStruct& viewport,
                                                       std::string* error) {
  ffgl::FFGLViewportStruct request = viewport;
  ffgl::FFMixed answer = library.CallWithPointer(ffgl::FF_INSTANTIATE_GL, &request);
  if (!IsInstanceHandle(answer)) {
    if (error)
      *error = "plugin " + library.Path() + " failed to instantiate (code 18) at " + std::to_string(viewport.width) +
               "x" + std::to_string(viewport.height);
    return nullptr;
  }
  return std::unique_ptr<PluginInstance>(new PluginInstance(library, answer.PointerValue, viewport));
}

// Each instance made by Create gets exactly one deinstantiate call here, so the library must still
// be loaded when the instance is destroyed.
PluginInstance::~PluginInstance() { library_.Call(ffgl::FF_DEINSTANTIATE_GL, 0u, handle_); }

ffgl::FFResult PluginInstance::SetParameter(std::uint32_t index, float value) {
  ffgl::SetParameterStruct request{index, MixedFloat(value)};
  // Set calls read the FFMixed answer's UIntValue as their result code.
  return library_.CallWithPointer(ffgl::FF_SET_PARAMETER, &request, handle_).UIntValue;
}

ffgl::FFResult PluginInstance::SetParameter(const std::string& name, float value) {
  int index = library_.FindParameter(name);
  if (index < 0) return ffgl::kFail;
  return SetParameter(static_cast<std::uint32_t>(index), value);
}

float PluginInstance::GetParameter(std::uint32_t index) const {
  // The parameter value comes back as raw float bits in UIntValue.
  return FloatFromBits(library_.Call(ffgl::FF_GET_PARAMETER, index, handle_).UIntValue);
}

std::string PluginInstance::DisplayText(std::uint32_t index) const {
  const void* text = library_.Call(ffgl::FF_GET_PARAMETER_DISPLAY, index, handle_).PointerValue;
  // The plugin's text is copied into the returned string at once; a null answer becomes empty
  // text.
  return text ? std::string(static_cast<const char*>(text)) : std::string();
}

ffgl::FFResult PluginInstance::SetTime(double seconds) {
  // The time call takes a pointer to a double, so the time is held in a local that lives through
  // the call.
  double time = seconds;
  return library_.CallWithPointer(ffgl::FF_SET_TIME, &time, handle_).UIntValue;
}

ffgl::FFResult PluginInstance::SetBeatInfo(float bpm, float barPhase) {
  ffgl::SetBeatinfoStruct request{bpm, barPhase};
  return library_.CallWithPointer(ffgl::FF_SET_BEAT_INFO, &request, handle_).UIntValue;
}

ffgl::FFResult PluginInstance::SetHostInfo(const char* name, const char* version) {
  ffgl::SetHostinfoStruct request{name, version};
  return library_.CallWithPointer(ffgl::FF_SET_HOST_INFO, &request, handle_).UIntValue;
}

ffgl::FFResult PluginInstance::Resize(const ffgl::FFGLViewportStruct& viewport) {
  ffgl::FFGLViewportStruct request = viewport;
  ffgl::FFResult result = library_.CallWithPointer(ffgl::FF_RESIZE, &request, handle_).UIntValue;
  // If the plugin refuses, viewport_ keeps the old size. Process and ExpectedHostState then go on
  // using the viewport the plugin last accepted.
  if (result == ffgl::kSuccess) viewport_ = viewport;
  return result;
}

ffgl::FFResult PluginInstance::Connect() { return library_.Call(ffgl::FF_CONNECT, 0u, handle_).UIntValue; }

ffgl::FFResult PluginInstance::Disconnect() { return library_.Call(ffgl::FF_DISCONNECT, 0u, handle_).UIntValue; }

ffgl::FFResult PluginInstance::Process(const HostFramebuffer& target, const InputTexture& input) {
  const InputTexture* inputs[] = {&input};
  return ProcessInputs(target, inputs, 1);
}

ffgl::FFResult PluginInstance::Process(const HostFramebuffer& target, const std::vector<const InputTexture*>& inputs) {
  return ProcessInputs(target, inputs.data(), inputs.size());
}

ffgl::FFResult PluginInstance::ProcessInputs(const HostFramebuffer& target, const InputTexture* const* inputs,
                                             std::size_t count) {
  // The vectors are resized before any pointer is taken, so the pointer array stays valid through
  // the process call. A null input stays a null entry.
  textureRecords_.resize(count);
  texturePointers_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (inputs[i]) {
      textureRecords_[i] = *inputs[i]->Record();
      texturePointers_[i] = &textureRecords_[i];
    } else {
      texturePointers_[i] = nullptr;
    }
  }
  // With no inputs, the record gets a null pointer list rather than the data of an empty vector.
  ffgl::ProcessOpenGLStruct record{static_cast<ffgl::FFUInt32>(count), count ? texturePointers_.data() : nullptr,
                                   target.Name()};
  return Process(target, &record);
}

ffgl::FFResult PluginInstance::Process(const HostFramebuffer& target, const ffgl::ProcessOpenGLStruct* record) {
  // The target framebuffer and the instance's viewport are set immediately before the call, so the
  // plugin draws into the target at the size it last accepted.
  glBindFramebuffer(GL_FRAMEBUFFER, target.Name());
  glViewport(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y), static_cast<GLsizei>(viewport_.width),
             static_cast<GLsizei>(viewport_.height));
  return library_.CallWithPointer(ffgl::FF_PROCESS_OPENGL, record, handle_).UIntValue;
}

HostGlState PluginInstance::ExpectedHostState(const HostFramebuffer& target) const {
  return HostStateFor(target, viewport_);
}

}  // namespace kyxhost
