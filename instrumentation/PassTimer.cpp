/*
 * Times each stage with one GL_TIME_ELAPSED query per stage. Only one such query may be open, so
 * beginning a stage ends the previous one. The report reads every issued query, blocking until the
 * GPU is done, sums the milliseconds and prints averages every 30 frames. The enable flag is read
 * once at load, and a test hook can reroute the output stream.
 */
#include "instrumentation/PassTimer.h"

#include "ffgl/GlApi.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "instrumentation/TestHooks.h"

namespace kyx {
namespace {

constexpr int kFramesPerReport = 30;

struct PassTimerState {
  bool enabled = false;
  GLuint queries[kPassStageCount] = {};
  bool created = false;
  bool issued[kPassStageCount] = {};
  double sums[kPassStageCount] = {};  // milliseconds since the last report
  std::int32_t active = -1;
  std::int32_t frames = 0;
};

PassTimerState StateAtLoad() {
  PassTimerState state;
  state.enabled = std::getenv("FX_PASS_TIMES") != nullptr;
  return state;
}

PassTimerState g_timer = StateAtLoad();
// Checked at each print, so a null stream falls back to stderr.
std::FILE* g_reportStream = nullptr;  // null: standard error

void EndActiveQuery() {
  if (g_timer.active < 0) return;
  glEndQuery(GL_TIME_ELAPSED);
  g_timer.active = -1;
}

}  // namespace

void BeginPassTimer(int index) {
  if (!g_timer.enabled) return;
  // Out-of-range indices are ignored before anything is created.
  if (index < 0 || index >= kPassStageCount) return;
  if (!g_timer.created) {
    glGenQueries(kPassStageCount, g_timer.queries);
    g_timer.created = true;
  }
  // GL allows one elapsed-time query at a time.
  EndActiveQuery();
  glBeginQuery(GL_TIME_ELAPSED, g_timer.queries[index]);
  // Marks the query so the report reads it once and then clears the mark.
  g_timer.issued[index] = true;
  g_timer.active = index;
}

void ReportPassTimes() {
  if (!g_timer.enabled) return;
  EndActiveQuery();
  for (int i = 0; i < kPassStageCount; ++i) {
    if (!g_timer.issued[i]) continue;
    GLuint64 nanoseconds = 0;
    // GL_QUERY_RESULT waits for the GPU to finish the query.
    glGetQueryObjectui64v(g_timer.queries[i], GL_QUERY_RESULT, &nanoseconds);
    g_timer.sums[i] += static_cast<double>(nanoseconds) / 1000000.0;
    g_timer.issued[i] = false;
  }
  g_timer.frames += 1;
  // Averages divide by 30: a stage summing 60 ms over 30 frames prints 2.000.
  if (g_timer.frames % kFramesPerReport != 0) return;

  const double* s = g_timer.sums;
  const double n = kFramesPerReport;
  std::fprintf(g_reportStream ? g_reportStream : stderr,
               "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f "
               "debris %.3f\n",
               s[0] / n, s[1] / n, s[2] / n, s[3] / n, s[4] / n, s[5] / n, s[6] / n, s[7] / n);
  for (double& sum : g_timer.sums) sum = 0.0;
}

// Restores the load-time state; earlier query names are dropped, not deleted.
void testhooks::ReloadPassTimer() { g_timer = StateAtLoad(); }

void testhooks::SetPassTimesStream(std::FILE* stream) { g_reportStream = stream; }

}  // namespace kyx
