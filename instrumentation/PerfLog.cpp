/*
 * Each render call, BeginPerfFrame rechecks the process switch at most every 3 s, stamps the CPU
 * start and, when its ring slot is free, writes a begin GPU timestamp. EndPerfFrame writes the
 * matching end stamp, adds the CPU time and, once the window has run its length, appends a line
 * and restarts the window. GPU results are collected without blocking at each begin, from pending
 * slots whose end result is available.
 */
#include "instrumentation/PerfLog.h"

#include "ffgl/GlApi.h"

#include <cstdio>
#include <ctime>

#include "instrumentation/MonotonicClock.h"
#include "instrumentation/PathAccess.h"
#include "instrumentation/PerfSwitch.h"

namespace kyx {
namespace {
constexpr double kCheckInterval = 3.0;
}

bool PerfLog::CheckSwitch(double now) {
  nextCheck_ = now + kCheckInterval;
  RefreshPerfSwitch(now);
  const std::string& folder = PerfSwitchFolder();
  // The folder follows the switch, so the log moves when perf_on moves.
  if (perfFolder_ != folder) perfFolder_ = folder;
  if (!PerfSwitchOn()) {
    perfActive_ = false;
    return false;
  }
  if (!perfActive_) {
    // A window starts fresh when logging turns on, so time spent off is not counted.
    window_.Reset(now);
    perfActive_ = true;
  }
  return true;
}

void PerfLog::BeginPerfFrame() {
  const double now = MonotonicSeconds();
  if (now < nextCheck_) {
    // Between checks, an inactive object does nothing.
    if (!perfActive_) return;
  } else if (!CheckSwitch(now)) {
    return;
  }
  frameStart_ = now;

  if (!queriesCreated_) {
    glGenQueries(2 * kRingEntries, queries_);
    queriesCreated_ = true;
    // New names start with every slot free.
    for (bool& p : pending_) p = false;
    entry_ = 0;
  }
  CollectGpuTimes();
  // While the GPU is more than the ring behind, frames go untimed rather than
  // waiting for it.
  if (pending_[entry_]) return;
  glQueryCounter(queries_[2 * entry_], GL_TIMESTAMP);
}

void PerfLog::CollectGpuTimes() {
  for (int i = 0; i < kRingEntries; ++i) {
    if (!pending_[i]) continue;
    GLint available = 0;
    glGetQueryObjectiv(queries_[2 * i + 1], GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) continue;
    GLuint64 begin = 0;
    GLuint64 end = 0;
    glGetQueryObjectui64v(queries_[2 * i], GL_QUERY_RESULT, &begin);
    glGetQueryObjectui64v(queries_[2 * i + 1], GL_QUERY_RESULT, &end);
    pending_[i] = false;
    // A result whose end is not after its begin is dropped, but the slot is still freed.
    if (begin < end) window_.AddGpu(static_cast<double>(end - begin) / 1000000.0);
  }
}

void PerfLog::EndPerfFrame(int width, int height, float renderScale) {
  if (!perfActive_) return;
  const double now = MonotonicSeconds();
  if (queriesCreated_ && !pending_[entry_]) {
    glQueryCounter(queries_[2 * entry_ + 1], GL_TIMESTAMP);
    pending_[entry_] = true;
    // Advances the ring: with 4 entries, slot 3 is followed by slot 0.
    entry_ = (entry_ + 1) % kRingEntries;
  }
  window_.AddCpu((now - frameStart_) * 1000.0);
  if (now < window_.nextLog) return;

  // A folder that is missing or unwritable loses this window's line; the
  // folder is never created.
  if (std::FILE* file = OpenForAppend(perfFolder_ + "perf.log")) {
    window_.WriteLine(file, std::time(nullptr), now, width, height, renderScale);
    std::fclose(file);
  }
  // The window restarts even when the file failed to open.
  window_.Reset(now);
}

void PerfLog::ReleaseGL() {
  if (queriesCreated_) glDeleteQueries(2 * kRingEntries, queries_);
  for (unsigned int& q : queries_) q = 0;
  queriesCreated_ = false;
  for (bool& p : pending_) p = false;
}

}  // namespace kyx
