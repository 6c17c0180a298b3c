// What the kyxhost fixture plugin records about the calls it receives, and
// the faults a test can ask it to show. Tests reach the probe through the
// exported KyxFixtureProbe().
#pragma once

#include <cstdint>

#include "ffgl/FFGL.h"

namespace kyxfixture {

constexpr int kMaxCalls = 4096;
constexpr int kMaxFailCodes = 8;
constexpr std::uint32_t kNoCode = 0xFFFFFFFFu;
constexpr int kMaxLoggedFrames = 256;

// Parameter indices of the fixture.
enum Parameter : std::uint32_t { kRed, kGreen, kBlue, kMode, kGainLevel, kHiddenKnob, kParameterCount };
// Values of kMode: copy the input, fill with the colour, or fill and leave
// the GL state dirty (blend on, unit 3 active, viewport changed).
enum Mode { kModePass = 0, kModeSolid = 1, kModeDirty = 2 };

struct FixtureProbe {
  // Every plugMain call in order, with the instance pointer it carried.
  std::uint32_t calls[kMaxCalls];
  void* callInstances[kMaxCalls];
  int callCount;

  // Faults: codes answered with failure, and one code that throws.
  std::uint32_t failCodes[kMaxFailCodes];
  int failCodeCount;
  std::uint32_t throwCode;

  // Last values received.
  std::uint32_t hostVersion[2];  // code 34
  double time;                   // 20
  float bpm, barPhase;           // 38
  char hostName[64], hostVersionText[64];  // 39
  ffgl::FFGLViewportStruct instantiateViewport;  // 18
  ffgl::FFGLViewportStruct resizeViewport;       // 23
  int connects, disconnects;

  // The last process call (17) and the GL state the host had set for it.
  int processCount;
  bool processRecordNull;
  std::uint32_t processInputCount;
  bool processFirstInputNull;
  ffgl::FFGLTextureStruct processInput;
  std::uint32_t processHostFbo;
  int processDrawFramebuffer, processReadFramebuffer;
  int processViewport[4];

  int liveInstances;
  bool prototypeAlive;  // between 34 (or a query) and 2

  // What the instance held at each of the first kMaxLoggedFrames process
  // calls: host time, beat info and every parameter value.
  struct FrameLog {
    double time;
    float bpm, barPhase;
    float values[kParameterCount];
  } frames[kMaxLoggedFrames];
  int loggedFrames;
};

using ProbeFunc = FixtureProbe* (*)();
constexpr const char* kProbeSymbol = "KyxFixtureProbe";
using ResetFunc = void (*)();
constexpr const char* kResetSymbol = "KyxFixtureResetProbe";

}  // namespace kyxfixture
