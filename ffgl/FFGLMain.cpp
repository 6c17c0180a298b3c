// The exported entry points: every host request arrives here and is answered
// from the registration record, the prototype or the instance it names.
#include "ffgl/GlApi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ffgl/FFGL.h"
#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLPluginInfo.h"
#include "ffgl/GlEntryPoints.h"
#include "ffgl/HostLog.h"
#include "ffgl/ffglex/FFGLScopedFrame.h"
#include "ffgl/ffglqs/Param.h"
#include "ffgl/ffglqs/Plugin.h"

using namespace ffgl;

namespace {

// Answers the host's questions when no instance is named; made on first need and destroyed by
// FF_DEINITIALISE.
std::unique_ptr<CFFGLPlugin> g_prototype;

FFMixed Fail() { return MixedUInt(kFail); }
FFMixed Ok() { return MixedUInt(kSuccess); }
// Copies the float's bits unchanged, without converting the value, e.g. 1.0f goes out as
// 0x3F800000; memcpy does this without breaking type-aliasing rules.
FFMixed Bits(float value) {
  FFUInt32 bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return MixedUInt(bits);
}
// Inverse of Bits: reads a host word as the float whose bits it holds.
float FloatOf(FFUInt32 bits) {
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Null when no record is registered, the record has no factory, or the factory fails or throws, so
// no exception reaches the host from here.
CFFGLPlugin* MakeObject() {
  const CFFGLPluginInfo* info = RegisteredPluginInfo();
  if (!info || !info->GetFactoryMethod()) return nullptr;
  CFFGLPlugin* object = nullptr;
  try {
    if (info->GetFactoryMethod()(&object) != kSuccess) return nullptr;
  } catch (...) {
    return nullptr;
  }
  return object;
}

// While creation keeps failing the prototype stays null, and every call tries again.
CFFGLPlugin* Prototype() {
  if (!g_prototype) g_prototype.reset(MakeObject());
  return g_prototype.get();
}

// Parameter queries name an instance where the host has one; else the
// prototype answers.
const CFFGLPluginManager* ParamSource(void* instance) {
  if (instance) return static_cast<CFFGLPlugin*>(instance);
  return Prototype();
}

// Null for an index past the end of the list or when there is neither an instance nor a prototype.
const ffglqs::Param* ParamAt(void* instance, FFUInt32 index) {
  const CFFGLPluginManager* source = ParamSource(instance);
  return source ? source->GetParamInfo(index) : nullptr;
}

// Copies min(text length, maxToWrite) bytes and writes nothing after them, e.g. "Framing" into 4
// bytes gives "Fram"; a null buffer passes only when maxToWrite is 0.
FFMixed CopyText(const std::string& text, GetParameterGroupStruct* request) {
  if (!request || (!request->stringBuffer && request->maxToWrite > 0)) return Fail();
  const std::size_t n = std::min<std::size_t>(text.size(), request->maxToWrite);
  if (n) std::memcpy(request->stringBuffer, text.data(), n);
  return Ok();
}

// Time is always accepted; input counts come from the prototype and read 0 when it cannot be made.
FFMixed Capability(FFUInt32 code) {
  const CFFGLPlugin* proto = Prototype();
  switch (code) {
    case FF_CAP_SET_TIME:
      return MixedUInt(kSupported);
    case FF_CAP_MINIMUM_INPUT_FRAMES:
      return MixedUInt(proto ? proto->GetMinInputs() : 0);
    case FF_CAP_MAXIMUM_INPUT_FRAMES:
      return MixedUInt(proto ? proto->GetMaxInputs() : 0);
    default:
      return MixedUInt(kUnsupported);
  }
}

// Entry points are loaded before the object is made, because InitGL already issues GL calls;
// parameters go back to their defaults first, and any failure frees the object through the
// unique_ptr.
FFMixed Instantiate(const FFGLViewportStruct* viewport) {
  if (!viewport) return Fail();
  if (!LoadGlEntryPointsOnce()) return Fail();
  std::unique_ptr<CFFGLPlugin> object(MakeObject());
  if (!object) return Fail();
  if (auto* plugin = dynamic_cast<ffglqs::Plugin*>(object.get())) plugin->ResetParametersToDefaults();
  if (object->InitGL(viewport) != kSuccess) return Fail();
  // From here the object's address is the host's instance ID, until FF_DEINSTANTIATE_GL deletes
  // it.
  return MixedPointer(object.release());
}

// Disconnects first if still connected, then releases GL state while the context is current, and
// only then deletes the object.
FFMixed Deinstantiate(CFFGLPlugin* object) {
  if (object->connected) object->Disconnect();
  object->DeInitGL();
  delete object;
  return Ok();
}

// The frame-state guard restores the host's GL state when it goes out of scope, including on an
// exception thrown by ProcessOpenGL.
FFMixed Process(CFFGLPlugin* object, ProcessOpenGLStruct* frame) {
  if (!frame) return Fail();
  // Hosts expect their context back with unit 0 active, also after a frame
  // that ended in an exception.
  ffglex::ScopedFrameState frameState;
  return MixedUInt(object->ProcessOpenGL(frame));
}

// The first switch holds the codes that need no instance or create one; only codes that fall
// through it require a live object.
FFMixed Dispatch(FFUInt32 code, FFMixed input, void* instance) {
  auto* object = static_cast<CFFGLPlugin*>(instance);
  switch (code) {
    case FF_GET_INFO: {
      const CFFGLPluginInfo* info = RegisteredPluginInfo();
      // The host takes non-const pointers, so const is cast away; the records stay owned by the
      // registration object.
      return info ? MixedPointer(const_cast<PluginInfoStruct*>(info->GetPluginInfo())) : MixedPointer(nullptr);
    }
    case FF_INITIALISE_V2:
      return Prototype() ? Ok() : Fail();
    case FF_DEINITIALISE:
      // Later parameter queries without an instance make a fresh prototype.
      g_prototype.reset();
      return Ok();
    case FF_GET_EXTENDED_INFO: {
      const CFFGLPluginInfo* info = RegisteredPluginInfo();
      return info ? MixedPointer(const_cast<PluginExtendedInfoStruct*>(info->GetPluginExtendedInfo()))
                  : MixedPointer(nullptr);
    }
    case FF_GET_PLUGIN_CAPS:
      return Capability(input.UIntValue);
    case FF_GET_NUM_PARAMETERS: {
      const CFFGLPluginManager* source = ParamSource(instance);
      return MixedUInt(source ? static_cast<FFUInt32>(source->GetNumParams()) : 0);
    }
    case FF_GET_PARAMETER_NAME: {
      const ffglqs::Param* p = ParamAt(instance, input.UIntValue);
      // The pointer is into the parameter's own name string, so it stays valid only while that
      // parameter exists.
      return MixedPointer(p ? const_cast<char*>(p->GetName().c_str()) : nullptr);
    }
    case FF_GET_PARAMETER_DEFAULT: {
      const ffglqs::Param* p = ParamAt(instance, input.UIntValue);
      // The default goes back as float bits, like every value in the FFMixed slot.
      return p ? Bits(p->GetDefault()) : Fail();
    }
    case FF_GET_PARAMETER_TYPE: {
      const ffglqs::Param* p = ParamAt(instance, input.UIntValue);
      return p ? MixedUInt(p->GetType()) : Fail();
    }
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
      const ffglqs::Param* p = ParamAt(instance, input.UIntValue);
      return MixedUInt(p ? static_cast<FFUInt32>(p->GetElementCount()) : 0);
    }
    case FF_GET_PARAMETER_USAGE:
      // Every parameter reports usage 0.
      return MixedUInt(0);
    case FF_GET_PLUGIN_SHORT_NAME:
      return MixedPointer(nullptr);
    case FF_GET_PARAMETER_ELEMENT_NAME: {
      auto* request = static_cast<GetParameterElementNameStruct*>(input.PointerValue);
      if (!request) return MixedPointer(nullptr);
      const ffglqs::Param* p = ParamAt(instance, request->ParameterNumber);
      const std::string* label = p ? p->GetElementName(request->ElementNumber) : nullptr;
      return MixedPointer(label ? const_cast<char*>(label->c_str()) : nullptr);
    }
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      auto* request = static_cast<GetParameterElementValueStruct*>(input.PointerValue);
      if (!request) return Fail();
      const ffglqs::Param* p = ParamAt(instance, request->ParameterNumber);
      if (!p || request->ElementNumber >= p->GetElementCount()) return Fail();
      // An element's value is its own index as a float, e.g. element 1 of "View" answers 1.0f.
      return Bits(static_cast<float>(request->ElementNumber));
    }
    case FF_GET_RANGE: {
      auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
      if (!request) return Fail();
      const ffglqs::Param* p = ParamAt(instance, request->parameterNumber);
      if (!p) return Fail();
      request->range.min = p->GetMin();
      request->range.max = p->GetMax();
      return Ok();
    }
    case FF_GET_PARAMETER_DISPLAY_NAME: {
      auto* request = static_cast<GetParameterDisplayNameStruct*>(input.PointerValue);
      if (!request) return Fail();
      const ffglqs::Param* p = ParamAt(instance, request->parameterNumber);
      return p ? CopyText(p->GetDisplayName(), request) : Fail();
    }
    case FF_GET_PARAMETER_GROUP: {
      auto* request = static_cast<GetParameterGroupStruct*>(input.PointerValue);
      if (!request || !ParamAt(instance, request->parameterNumber)) return Fail();
      // Every existing parameter is in the unnamed group: the empty text copies no bytes.
      return CopyText(std::string(), request);
    }
    case FF_GET_PRAMETER_VISIBILITY:
      // Every existing parameter is visible; an unknown index reads as hidden.
      return MixedUInt(ParamAt(instance, input.UIntValue) ? kTrue : kFalse);
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    case FF_GET_NUM_ELEMENT_SEPARATORS:
      return MixedUInt(0);
    case FF_GET_FILE_PARAMETER_EXTENSION:
      return MixedPointer(nullptr);
    case FF_INSTANTIATE_GL:
      return Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    default:
      break;
  }

  // Everything below needs an instance.
  if (!object) return Fail();
  switch (code) {
    case FF_GET_PARAMETER_DISPLAY: {
      // The text sits in the object's own buffer, which the next call for any parameter
      // overwrites.
      const char* text = object->GetParameterDisplay(input.UIntValue);
      return MixedPointer(const_cast<char*>(text));
    }
    case FF_SET_PARAMETER: {
      auto* request = static_cast<SetParameterStruct*>(input.PointerValue);
      if (!request) return Fail();
      // The host word is read back as the float whose bits it carries, and the setter's result
      // becomes the reply.
      return MixedUInt(object->SetFloatParameter(request->ParameterNumber,
                                                 FloatOf(request->NewParameterValue.UIntValue)));
    }
    case FF_GET_PARAMETER:
      // Checked here because a float result has no room for an error code.
      if (input.UIntValue >= object->GetNumParams()) return Fail();
      return Bits(object->GetFloatParameter(input.UIntValue));
    case FF_GET_INPUT_STATUS:
      return MixedUInt(object->GetInputStatus(input.UIntValue));
    case FF_PROCESS_OPENGL:
      return Process(object, static_cast<ProcessOpenGLStruct*>(input.PointerValue));
    case FF_DEINSTANTIATE_GL:
      return Deinstantiate(object);
    case FF_SET_TIME: {
      auto* seconds = static_cast<const double*>(input.PointerValue);
      // The host passes the time as a pointer to a double, in seconds.
      return seconds ? MixedUInt(object->SetTime(*seconds)) : Fail();
    }
    case FF_CONNECT:
      return MixedUInt(object->Connect());
    case FF_DISCONNECT:
      return MixedUInt(object->Disconnect());
    case FF_RESIZE:
      return MixedUInt(object->Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
    case FF_SET_BEAT_INFO: {
      auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
      return beat ? MixedUInt(object->SetBeatInfo(beat->bpm, beat->barPhase)) : Fail();
    }
    case FF_SET_HOST_INFO: {
      auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
      return host ? MixedUInt(object->SetHostInfo(host->name, host->version)) : Fail();
    }
    case FF_SET_SAMPLE_RATE:
      return MixedUInt(object->SetSampleRate(input.UIntValue));
    case FF_GET_PARAMETER_EVENTS: {
      auto* request = static_cast<GetParamEventsStruct*>(input.PointerValue);
      if (!request) return Fail();
      // Parameters never report events, so the count is always 0.
      request->numEvents = 0;
      return Ok();
    }
    default:
      // Includes the FreeFrame 1 codes, thumbnails, option element values set
      // by the host, capabilities the host asks to enable and any unknown code.
      return Fail();
  }
}

}  // namespace

// Every exception is caught here and becomes kFail, so none crosses the C boundary into the host.
FFGL_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, void* instanceID) {
  try {
    return Dispatch(functionCode, inputValue, instanceID);
  } catch (...) {
    return Fail();
  }
}

// Hands the host's log function to the shared log, so later log lines reach the host.
FFGL_EXPORT void FFGL_CALL SetLogCallback(LogFunc log) { SetHostLog(log); }
