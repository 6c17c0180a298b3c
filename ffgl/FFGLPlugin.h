// One plugin object as the host drives it: GL set-up and tear-down, frames,
// time, beat, host info, viewport and parameter values.
#pragma once

#include <cmath>
#include <string>

#include "ffgl/FFGLPluginManager.h"

class CFFGLPlugin : public CFFGLPluginManager {
 public:
  CFFGLPlugin() = default;
  ~CFFGLPlugin() override = default;

  virtual ffgl::FFResult InitGL(const ffgl::FFGLViewportStruct* viewport) = 0;
  virtual ffgl::FFResult DeInitGL() = 0;
  virtual ffgl::FFResult ProcessOpenGL(ffgl::ProcessOpenGLStruct* frame) = 0;

  virtual ffgl::FFResult SetFloatParameter(std::size_t index, float value) = 0;
  virtual float GetFloatParameter(std::size_t index) const = 0;
  // The value as display text (at most 16 characters), kept per object.
  virtual const char* GetParameterDisplay(std::size_t index);

  // A time that is not a finite number is no usable time: refused and never
  // stored, so the effect sees the time standing still.
  virtual ffgl::FFResult SetTime(double seconds) {
    if (!std::isfinite(seconds)) return ffgl::kFail;
    hostTime = seconds;
    return ffgl::kSuccess;
  }
  virtual ffgl::FFResult SetBeatInfo(float newBpm, float newBarPhase) {
    if (!std::isfinite(newBpm) || !std::isfinite(newBarPhase)) return ffgl::kFail;
    bpm = newBpm;
    barPhase = newBarPhase;
    return ffgl::kSuccess;
  }
  virtual ffgl::FFResult SetHostInfo(const char* name, const char* version) {
    hostName = name ? name : "";
    hostVersion = version ? version : "";
    return ffgl::kSuccess;
  }
  virtual ffgl::FFResult SetSampleRate(ffgl::FFUInt32 rate) {
    sampleRate = rate;
    return ffgl::kSuccess;
  }
  virtual ffgl::FFUInt32 GetInputStatus(ffgl::FFUInt32 index) const {
    return index < GetMaxInputs() ? 1u : ffgl::kFail;
  }
  virtual ffgl::FFResult Connect() {
    connected = true;
    return ffgl::kSuccess;
  }
  virtual ffgl::FFResult Disconnect() {
    connected = false;
    return ffgl::kSuccess;
  }
  virtual ffgl::FFResult Resize(const ffgl::FFGLViewportStruct* viewport) {
    if (!viewport) return ffgl::kFail;
    currentViewport = *viewport;
    return ffgl::kSuccess;
  }

  ffgl::FFGLViewportStruct currentViewport{0, 0, 0, 0};
  double hostTime = 0.0;
  float bpm = 120.0f;
  float barPhase = 0.0f;
  bool connected = false;
  std::string hostName;
  std::string hostVersion;
  ffgl::FFUInt32 sampleRate = 0;

 private:
  char displayText_[17] = {};
};
