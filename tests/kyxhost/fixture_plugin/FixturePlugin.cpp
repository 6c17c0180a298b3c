// A small FFGL 2 effect that kyxhost's tests load as a real plugin: it copies
// its input (framebuffer blit, so it needs no shaders) or fills the output
// with its colour, answers the codes of the binary interface, and records
// every call in a probe the tests read.
#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "ffgl/FFGL.h"
#include "tests/kyxhost/fixture_plugin/FixtureProbe.h"

using namespace ffgl;
using kyxfixture::FixtureProbe;

namespace {

// Shared record of every call and value the plugin sees; tests reach it through KyxFixtureProbe.
FixtureProbe g_probe;
// Set through SetLogCallback; while it is null, Instantiate writes no log line.
LogFunc g_log = nullptr;
// Stands in for a plugin's pass timer: the switch is read once at load.
const bool g_passTimes = std::getenv("FX_PASS_TIMES") != nullptr;
// Also read once at load; it adds a second, more detailed timing line every fifth frame.
const bool g_passDetail = std::getenv("FX_PASS_DETAIL") != nullptr;
// For a fixture started by another process: every processed frame writes its
// parameter values to standard error.
const bool g_frameLog = std::getenv("KYX_FIXTURE_FRAME_LOG") != nullptr;

// One row of fixed answers for a parameter; every per-index query reads its row.
struct ParameterDefinition {
  const char* name;
  const char* displayName;
  const char* group;  // null: code 50 answers failure
  FFUInt32 type;
  float defaultValue, min, max;
  bool visible;
};

// Indexed by parameter number. The load and instance tests depend on this order and on these
// defaults and ranges.
constexpr ParameterDefinition kParameters[kyxfixture::kParameterCount] = {
    {"Red", "Red", "Colour", FF_TYPE_RED, 0.25f, 0.0f, 1.0f, true},
    {"Green", "Green", "Colour", FF_TYPE_GREEN, 0.5f, 0.0f, 1.0f, true},
    {"Blue", "Blue", "Colour", FF_TYPE_BLUE, 0.75f, 0.0f, 1.0f, true},
    {"Mode", "Mode", "Behaviour", FF_TYPE_OPTION, 0.0f, 0.0f, 2.0f, true},
    {"Gain_Level", "Gain Level", nullptr, FF_TYPE_STANDARD, 1.0f, 0.0f, 2.0f, true},
    {"Hidden_Knob", "Hidden Knob", nullptr, FF_TYPE_STANDARD, 0.0f, 0.0f, 1.0f, false},
};
// A label's index is also its option value, which the element-value query returns as a float.
const char* const kModeLabels[] = {"Pass", "Solid", "Dirty"};

// API version 2.1, unique id "KxFx", effect type; loading reads these and the test compares them
// field by field.
PluginInfoStruct g_info = {2, 1, {'K', 'x', 'F', 'x'}, "Kyx Fixture", FF_EFFECT};
// Plugin version 1.3, with the description and about text the load test expects.
PluginExtendedInfoStruct g_extendedInfo = {1, 3, "Test fixture for kyxhost", "kyxhost tests", 0, nullptr};

// One per instantiate call. Its address is the handle the host passes back as instanceID on every
// later call.
struct Instance {
  float values[kyxfixture::kParameterCount];
  // Buffer for display texts; snprintf cuts them to 16 characters plus the terminator.
  char displayText[17];
  FFGLViewportStruct viewport;
  // Created on the first pass-mode frame and deleted when the instance is destroyed.
  GLuint readFramebuffer;
};

// Zeroes the probe, then sets throwCode to kNoCode: a zero there would make code 0, the first call
// of every load, throw.
void ResetProbe() {
  std::memset(&g_probe, 0, sizeof g_probe);
  g_probe.throwCode = kyxfixture::kNoCode;
  // Faults for a fixture started by another process: KYX_FIXTURE_FAIL=17,18.
  if (const char* list = std::getenv("KYX_FIXTURE_FAIL")) {
    // Parses a comma list such as "17,18" into failCodes {17, 18}. It stops at the kMaxFailCodes
    // limit or at the first entry with no digits.
    char* end = nullptr;
    for (const char* p = list; *p && g_probe.failCodeCount < kyxfixture::kMaxFailCodes; p = end) {
      unsigned long code = std::strtoul(p, &end, 10);
      if (end == p) break;
      g_probe.failCodes[g_probe.failCodeCount++] = static_cast<std::uint32_t>(code);
      while (*end == ',') ++end;
    }
  }
}

// A static object whose constructor runs ResetProbe when the library loads, so throwCode and any
// environment faults are set before the first plugMain call.
struct ProbeInit {
  ProbeInit() { ResetProbe(); }
} g_probeInit;

// Status codes travel in the UIntValue of the mixed value.
FFMixed Fail() { return MixedUInt(kFail); }
FFMixed Ok() { return MixedUInt(kSuccess); }

// Floats travel as their raw 32 bits in UIntValue; memcpy copies them unchanged, so -0.0f keeps
// its sign bit.
FFMixed FloatBits(float v) {
  FFUInt32 bits;
  std::memcpy(&bits, &v, sizeof bits);
  return MixedUInt(bits);
}

float FromBits(FFUInt32 bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Linear scan over the refused codes, at most kMaxFailCodes entries.
bool Refused(FFUInt32 code) {
  for (int i = 0; i < g_probe.failCodeCount; ++i)
    if (g_probe.failCodes[i] == code) return true;
  return false;
}

// Copies at most maxToWrite bytes of the text into the caller's buffer, cutting anything longer.
void CopyText(const char* text, GetParameterGroupStruct* request) {
  std::size_t n = std::strlen(text);
  if (n > request->maxToWrite) n = request->maxToWrite;
  std::memcpy(request->stringBuffer, text, n);
}

// A null viewport fails before anything is allocated.
FFMixed Instantiate(const FFGLViewportStruct* viewport) {
  if (!viewport) return Fail();
  glewExperimental = GL_TRUE;
  // The GL errors glewInit leaves behind are drained, so they are not counted against the calls
  // that follow.
  glewInit();  // answers "no GLX display" under EGL after loading everything
  while (glGetError() != GL_NO_ERROR) {
  }
  // New instances take the table defaults, so two instances start with the same values but never
  // share them.
  auto* instance = new Instance();
  for (std::uint32_t i = 0; i < kyxfixture::kParameterCount; ++i) instance->values[i] = kParameters[i].defaultValue;
  instance->viewport = *viewport;
  g_probe.instantiateViewport = *viewport;
  ++g_probe.liveInstances;
  if (g_log) {
    char line[64];
    std::snprintf(line, sizeof line, "fixture: instance %ux%u", viewport->width, viewport->height);
    g_log(line);
  }
  return MixedPointer(instance);
}

// The count and the frame log come before the null check, so a null record is counted too.
FFMixed Process(Instance* instance, const ProcessOpenGLStruct* record) {
  ++g_probe.processCount;
  if (g_probe.loggedFrames < kyxfixture::kMaxLoggedFrames) {
    kyxfixture::FixtureProbe::FrameLog& log = g_probe.frames[g_probe.loggedFrames++];
    log.time = g_probe.time;
    log.bpm = g_probe.bpm;
    log.barPhase = g_probe.barPhase;
    std::memcpy(log.values, instance->values, sizeof log.values);
  }
  g_probe.processRecordNull = record == nullptr;
  if (g_frameLog) {
    std::fprintf(stderr, "fixture frame %d:", g_probe.processCount);
    for (std::uint32_t i = 0; i < kyxfixture::kParameterCount; ++i)
      std::fprintf(stderr, " %s=%g", kParameters[i].name, static_cast<double>(instance->values[i]));
    std::fprintf(stderr, "\n");
  }
  // The bindings and viewport are read before anything changes them, so the probe holds what the
  // host set up.
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_VIEWPORT, g_probe.processViewport);
  g_probe.processDrawFramebuffer = draw;
  g_probe.processReadFramebuffer = read;
  if (g_passTimes && g_probe.processCount % 5 == 0)
    std::fprintf(stderr, "passes ms: stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main %d.000 blit 0.000 debris 0.000\n",
                 g_probe.processCount);
  if (g_passDetail && g_probe.processCount % 5 == 0)
    std::fprintf(stderr,
                 "pass detail ms: mask 0.000 blur_h 0.000 blur_v 0.000 field_stabiliser 0.000 motion 0.000 "
                 "physics_prep 0.000 physics %d.000 inertia 0.000 simulation 0.000 atlas 0.000 reach_list 0.000 "
                 "composite 0.000\n",
                 g_probe.processCount);
  // A null record fails only after the probe has marked it null.
  if (!record) return Fail();
  g_probe.processInputCount = record->numInputTextures;
  g_probe.processHostFbo = record->HostFBO;
  const FFGLTextureStruct* input =
      record->numInputTextures > 0 && record->inputTextures ? record->inputTextures[0] : nullptr;
  g_probe.processFirstInputNull = input == nullptr;
  if (input) g_probe.processInput = *input;

  // Rounds to the nearest option: 0.3 gives 0 (Pass), 1.0 gives 1 (Solid), 1.6 gives 2 (Dirty).
  int mode = static_cast<int>(instance->values[kyxfixture::kMode] + 0.5f);
  if (mode == kyxfixture::kModePass) {
    // Pass mode needs a real texture, so zero inputs, a null first input or texture name 0 all
    // fail.
    if (!input || input->Handle == 0) return Fail();
    if (!instance->readFramebuffer) glGenFramebuffers(1, &instance->readFramebuffer);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, instance->readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input->Handle, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, record->HostFBO);
    // Copies the Width x Height corner of the input into the current viewport. A 20 x 10 picture
    // in a 20 x 10 viewport maps pixel for pixel, and the rest of the padded texture is never
    // read.
    glBlitFramebuffer(0, 0, static_cast<GLint>(input->Width), static_cast<GLint>(input->Height), viewport[0],
                      viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3], GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    // The texture is detached and both bindings restored, so pass mode leaves the host state as it
    // found it.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    return Ok();
  }
  // Solid and dirty modes clear the host framebuffer to the colour parameters and read no input,
  // so they succeed with zero inputs.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, record->HostFBO);
  glClearColor(instance->values[kyxfixture::kRed], instance->values[kyxfixture::kGreen],
               instance->values[kyxfixture::kBlue], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
  // Dirty mode deliberately leaves three pieces of state changed, so the host's state check has
  // something to catch.
  if (mode == kyxfixture::kModeDirty) {
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE3);
    glViewport(1, 1, 2, 2);
  }
  return Ok();
}

// The first switch handles codes that need no instance; the second runs only once an instance
// handle is known to be present. index is the numeric argument for codes that pass one.
FFMixed Dispatch(FFUInt32 code, FFMixed input, Instance* instance) {
  auto index = input.UIntValue;
  switch (code) {
    case FF_GET_INFO: return MixedPointer(&g_info);
    case FF_DEINITIALISE: g_probe.prototypeAlive = false; return Ok();
    case FF_INITIALISE_V2:
      // With a null version pointer the host version is not recorded, but initialise still
      // succeeds.
      if (auto* version = static_cast<const std::uint32_t*>(input.PointerValue)) {
        g_probe.hostVersion[0] = version[0];
        g_probe.hostVersion[1] = version[1];
      }
      g_probe.prototypeAlive = true;
      return Ok();
    case FF_GET_EXTENDED_INFO: return MixedPointer(&g_extendedInfo);
    case FF_GET_PLUGIN_CAPS:
      switch (index) {
        case FF_CAP_SET_TIME: return MixedUInt(kSupported);
        case FF_CAP_MINIMUM_INPUT_FRAMES: return MixedUInt(1);
        case FF_CAP_MAXIMUM_INPUT_FRAMES: return MixedUInt(1);
        default: return MixedUInt(kUnsupported);
      }
    case FF_GET_NUM_PARAMETERS: return MixedUInt(kyxfixture::kParameterCount);
    case FF_GET_PARAMETER_NAME:
      return index < kyxfixture::kParameterCount ? MixedPointer(const_cast<char*>(kParameters[index].name))
                                                 : MixedPointer(nullptr);
    case FF_GET_PARAMETER_TYPE:
      return index < kyxfixture::kParameterCount ? MixedUInt(kParameters[index].type) : Fail();
    case FF_GET_PARAMETER_DEFAULT:
      return index < kyxfixture::kParameterCount ? FloatBits(kParameters[index].defaultValue) : Fail();
    case FF_GET_RANGE: {
      auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
      if (!request || request->parameterNumber >= kyxfixture::kParameterCount) return Fail();
      request->range.min = kParameters[request->parameterNumber].min;
      request->range.max = kParameters[request->parameterNumber].max;
      return Ok();
    }
    // Only Mode has elements: three, one per label.
    case FF_GET_NUM_PARAMETER_ELEMENTS: return MixedUInt(index == kyxfixture::kMode ? 3 : 0);
    case FF_GET_PARAMETER_ELEMENT_NAME: {
      auto* request = static_cast<GetParameterElementNameStruct*>(input.PointerValue);
      if (!request || request->ParameterNumber != kyxfixture::kMode || request->ElementNumber >= 3)
        return MixedPointer(nullptr);
      return MixedPointer(const_cast<char*>(kModeLabels[request->ElementNumber]));
    }
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      auto* request = static_cast<GetParameterElementValueStruct*>(input.PointerValue);
      if (!request || request->ParameterNumber != kyxfixture::kMode || request->ElementNumber >= 3) return Fail();
      return FloatBits(static_cast<float>(request->ElementNumber));
    }
    case FF_GET_PARAMETER_DISPLAY_NAME:
    case FF_GET_PARAMETER_GROUP: {
      auto* request = static_cast<GetParameterGroupStruct*>(input.PointerValue);
      // Display name and group share one request layout and differ only in which text they copy.
      if (!request || !request->stringBuffer || request->parameterNumber >= kyxfixture::kParameterCount) return Fail();
      const ParameterDefinition& p = kParameters[request->parameterNumber];
      const char* text = code == FF_GET_PARAMETER_DISPLAY_NAME ? p.displayName : p.group;
      // A null group, as for Gain_Level and Hidden_Knob, is answered with failure.
      if (!text) return Fail();
      CopyText(text, request);
      return Ok();
    }
    case FF_GET_PRAMETER_VISIBILITY:
      return MixedUInt(index < kyxfixture::kParameterCount && kParameters[index].visible ? 1 : 0);
    case FF_GET_PARAMETER_USAGE: return MixedUInt(0);
    case FF_GET_PLUGIN_SHORT_NAME: return MixedPointer(nullptr);
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    case FF_GET_NUM_ELEMENT_SEPARATORS: return MixedUInt(0);
    // Instantiate sits in the first switch because no instance exists yet when it is called.
    case FF_INSTANTIATE_GL: return Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    default: break;
  }

  // Everything below needs an instance.
  if (!instance) return Fail();
  switch (code) {
    // Frees the read framebuffer and the instance; the handle must not be used after this call.
    case FF_DEINSTANTIATE_GL:
      if (instance->readFramebuffer) glDeleteFramebuffers(1, &instance->readFramebuffer);
      delete instance;
      --g_probe.liveInstances;
      return Ok();
    case FF_SET_PARAMETER: {
      auto* request = static_cast<SetParameterStruct*>(input.PointerValue);
      if (!request || request->ParameterNumber >= kyxfixture::kParameterCount) return Fail();
      instance->values[request->ParameterNumber] = FromBits(request->NewParameterValue.UIntValue);
      return Ok();
    }
    case FF_GET_PARAMETER:
      return index < kyxfixture::kParameterCount ? FloatBits(instance->values[index]) : Fail();
    case FF_GET_PARAMETER_DISPLAY: {
      if (index >= kyxfixture::kParameterCount) return MixedPointer(nullptr);
      float v = instance->values[index];
      // Mode shows its label once rounded into 0 to 2; any other value uses "%.3f", so 1.75 gives
      // "1.750" and -0.0 gives "-0.000".
      int label = static_cast<int>(v + 0.5f);
      if (index == kyxfixture::kMode && label >= 0 && label < 3)
        std::snprintf(instance->displayText, sizeof instance->displayText, "%s", kModeLabels[label]);
      else
        std::snprintf(instance->displayText, sizeof instance->displayText, "%.3f", static_cast<double>(v));
      return MixedPointer(instance->displayText);
    }
    // Only input 0 exists; it always reports status 1.
    case FF_GET_INPUT_STATUS: return index == 0 ? MixedUInt(1) : Fail();
    case FF_PROCESS_OPENGL:
      return Process(instance, static_cast<const ProcessOpenGLStruct*>(input.PointerValue));
    case FF_SET_TIME:
      if (!input.PointerValue) return Fail();
      // The time arrives as a pointer to a double.
      g_probe.time = *static_cast<const double*>(input.PointerValue);
      return Ok();
    case FF_CONNECT: ++g_probe.connects; return Ok();
    case FF_DISCONNECT: ++g_probe.disconnects; return Ok();
    case FF_RESIZE:
      if (!input.PointerValue) return Fail();
      instance->viewport = *static_cast<const FFGLViewportStruct*>(input.PointerValue);
      g_probe.resizeViewport = instance->viewport;
      return Ok();
    case FF_SET_BEAT_INFO: {
      auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
      if (!beat) return Fail();
      g_probe.bpm = beat->bpm;
      g_probe.barPhase = beat->barPhase;
      return Ok();
    }
    case FF_SET_HOST_INFO: {
      auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
      if (!host) return Fail();
      // Copies the host name and version text, cut to the probe's buffer sizes; a null field is
      // stored as an empty string.
      std::snprintf(g_probe.hostName, sizeof g_probe.hostName, "%s", host->name ? host->name : "");
      std::snprintf(g_probe.hostVersionText, sizeof g_probe.hostVersionText, "%s", host->version ? host->version : "");
      return Ok();
    }
    case FF_GET_PARAMETER_EVENTS: {
      auto* events = static_cast<GetParamEventsStruct*>(input.PointerValue);
      if (!events) return Fail();
      // The fixture never has parameter events to report.
      events->numEvents = 0;
      return Ok();
    }
    default: return Fail();
  }
}

}  // namespace

// Every call is recorded, up to kMaxCalls, before the throw and refusal checks, so refused and
// throwing calls still show in the call list.
FFGL_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, void* instanceID) {
  if (g_probe.callCount < kyxfixture::kMaxCalls) {
    g_probe.calls[g_probe.callCount] = functionCode;
    g_probe.callInstances[g_probe.callCount] = instanceID;
    ++g_probe.callCount;
  }
  // The exception leaves the entry point on purpose, so the host's handling of it can be tested.
  if (functionCode == g_probe.throwCode) throw std::runtime_error("fixture: asked to throw");
  if (Refused(functionCode)) {
    // Info codes answer with a pointer, so refusing them returns a null record rather than kFail.
    if (functionCode == FF_GET_INFO || functionCode == FF_GET_EXTENDED_INFO) return MixedPointer(nullptr);
    return Fail();
  }
  return Dispatch(functionCode, inputValue, static_cast<Instance*>(instanceID));
}

FFGL_EXPORT void FFGL_CALL SetLogCallback(LogFunc log) { g_log = log; }

// Gives the tests the fixture's probe directly; it is looked up as a symbol of the loaded library.
FFGL_EXPORT kyxfixture::FixtureProbe* KyxFixtureProbe() { return &g_probe; }

// Restores the probe to its load-time state, including any faults set in KYX_FIXTURE_FAIL.
FFGL_EXPORT void KyxFixtureResetProbe() { ResetProbe(); }
