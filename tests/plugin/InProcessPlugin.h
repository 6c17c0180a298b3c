// The Moonpearl plugin linked into the test: the real plugMain is called
// directly, and an instance handle is the effect object itself, so tests can
// read the framework's own textures.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ffgl/FFGL.h"
#include "framework/FXBase.h"
#include "support/FrameworkGl.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/InputTexture.h"

// Drives the plugin's plugMain entry point in-process, as a host would: construction instantiates
// with a viewport, destruction deinstantiates, and in between, parameters, time, resize and frames
// go through the same function codes with the stored handle. Floats travel as their raw 32-bit
// pattern, copied with memcpy. Because the handle is the effect object, Effect casts it back so
// tests reach the framework's state directly.
extern "C" ffgl::FFMixed plugMain(ffgl::FFUInt32 functionCode, ffgl::FFMixed inputValue, void* instanceID);

namespace kyxtest {

class InProcessInstance {
 public:
  InProcessInstance(int width, int height) : viewport_{0, 0, std::uint32_t(width), std::uint32_t(height)} {
    handle_ = plugMain(ffgl::FF_INSTANTIATE_GL, ffgl::MixedPointer(&viewport_), nullptr).PointerValue;
  }
  ~InProcessInstance() {
    if (handle_) plugMain(ffgl::FF_DEINSTANTIATE_GL, ffgl::MixedUInt(0), handle_);
  }
  InProcessInstance(const InProcessInstance&) = delete;
  InProcessInstance& operator=(const InProcessInstance&) = delete;

  // Both null and the all-ones 32-bit value count as no instance; Effect dereferences the handle
  // without checking, so callers test Valid first.
  bool Valid() const { return handle_ != nullptr && handle_ != reinterpret_cast<void*>(std::uintptr_t(0xFFFFFFFFu)); }
  // The cast goes through CFFGLPlugin first because the handle holds that type; the second cast
  // then adjusts the pointer along the class hierarchy.
  kyx::FXBase& Effect() const { return *static_cast<kyx::FXBase*>(static_cast<CFFGLPlugin*>(handle_)); }
  const kyx::FrameStages& Stages() const { return Effect().Stages(); }

  // An unknown name gives index -1, which SetAt sends as 0xFFFFFFFF.
  ffgl::FFResult Set(const char* name, float value) { return SetAt(IndexOf(name), value); }
  ffgl::FFResult SetAt(int index, float value) {
    ffgl::SetParameterStruct request{std::uint32_t(index), ffgl::MixedUInt(Bits(value))};
    return plugMain(ffgl::FF_SET_PARAMETER, ffgl::MixedPointer(&request), handle_).UIntValue;
  }
  float Get(int index) const {
    const std::uint32_t bits = plugMain(ffgl::FF_GET_PARAMETER, ffgl::MixedUInt(std::uint32_t(index)), handle_).UIntValue;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  ffgl::FFResult SetTime(double seconds) {
    return plugMain(ffgl::FF_SET_TIME, ffgl::MixedPointer(&seconds), handle_).UIntValue;
  }
  void Resize(int width, int height) {
    // Kept in the member so that later Process calls set the same glViewport the plugin was
    // resized to.
    viewport_ = {0, 0, std::uint32_t(width), std::uint32_t(height)};
    plugMain(ffgl::FF_RESIZE, ffgl::MixedPointer(&viewport_), handle_);
  }

  // One frame into `target` with the host's viewport, as a host sends it.
  ffgl::FFResult Process(const kyxhost::HostFramebuffer& target, const kyxhost::InputTexture& input) {
    target.Bind();
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    // Copied into a local so the one-entry list points at storage that lives through the call.
    ffgl::FFGLTextureStruct texture = *input.Record();
    ffgl::FFGLTextureStruct* list[1] = {&texture};
    ffgl::ProcessOpenGLStruct record{1, list, target.Name()};
    return plugMain(ffgl::FF_PROCESS_OPENGL, ffgl::MixedPointer(&record), handle_).UIntValue;
  }

  static int IndexOf(const char* name) {
    // A null instance reads the plugin-wide parameter table, which is why this is static; the scan
    // returns the first exact match, or -1.
    const std::uint32_t count = plugMain(ffgl::FF_GET_NUM_PARAMETERS, ffgl::MixedUInt(0), nullptr).UIntValue;
    for (std::uint32_t i = 0; i < count; ++i) {
      auto* text = static_cast<const char*>(plugMain(ffgl::FF_GET_PARAMETER_NAME, ffgl::MixedUInt(i), nullptr).PointerValue);
      if (text && std::strcmp(text, name) == 0) return int(i);
    }
    return -1;
  }

 private:
  static std::uint32_t Bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  }
  ffgl::FFGLViewportStruct viewport_;
  void* handle_ = nullptr;
};


}  // namespace kyxtest
