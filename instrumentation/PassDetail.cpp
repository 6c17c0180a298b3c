/*
 * Times each detail pass with a begin and an end GPU timestamp query, held in one file-wide state
 * that is enabled once at load. Begin closes any open pass and stamps the start. End stamps the
 * finish and marks the pass issued. The report, once per frame, waits for each issued pair, adds
 * its difference to a per-pass sum and prints the averages every 30 frames.
 */
#include "instrumentation/PassDetail.h"

#include "ffgl/GlApi.h"

#include <cstdio>
#include <cstdlib>

namespace kyx {
namespace {

constexpr int kFramesPerReport = 30;

struct PassDetailState {
  bool enabled = false;
  bool created = false;
  // The query names are made on the first begin, in the context current then.
  GLuint begins[kDetailCount] = {};
  GLuint ends[kDetailCount] = {};
  bool issued[kDetailCount] = {};
  double sums[kDetailCount] = {};  // milliseconds since the last report
  int active = -1;
  int frames = 0;
};

PassDetailState StateAtLoad() {
  PassDetailState state;
  state.enabled = std::getenv("FX_PASS_DETAIL") != nullptr;
  return state;
}

PassDetailState g_detail = StateAtLoad();

}  // namespace

void BeginPassDetail(int index) {
  if (!g_detail.enabled) return;
  if (index < 0 || index >= kDetailCount) return;
  if (!g_detail.created) {
    glGenQueries(kDetailCount, g_detail.begins);
    glGenQueries(kDetailCount, g_detail.ends);
    g_detail.created = true;
  }
  // Closes the open pass first, so passes never overlap.
  EndPassDetail();
  // A pass timed twice in one frame counts once: its first measurement is
  // still waiting to be read.
  if (g_detail.issued[index]) return;
  glQueryCounter(g_detail.begins[index], GL_TIMESTAMP);
  g_detail.active = index;
}

void EndPassDetail() {
  if (!g_detail.enabled || g_detail.active < 0) return;
  glQueryCounter(g_detail.ends[g_detail.active], GL_TIMESTAMP);
  g_detail.issued[g_detail.active] = true;
  g_detail.active = -1;
}

void ReportPassDetail() {
  if (!g_detail.enabled) return;
  EndPassDetail();
  for (int i = 0; i < kDetailCount; ++i) {
    if (!g_detail.issued[i]) continue;
    GLuint64 begin = 0, end = 0;
    glGetQueryObjectui64v(g_detail.begins[i], GL_QUERY_RESULT, &begin);
    glGetQueryObjectui64v(g_detail.ends[i], GL_QUERY_RESULT, &end);
    // A pair whose end is not after its begin adds nothing. Nanoseconds become milliseconds, so
    // 1,500,000 ns adds 1.5 ms.
    if (end > begin) g_detail.sums[i] += static_cast<double>(end - begin) / 1000000.0;
    g_detail.issued[i] = false;
  }
  g_detail.frames += 1;
  // The sums are divided by 30 whatever the number of frames that ran a pass: a pass timed at 2 ms
  // in 15 of 30 frames prints 1.000.
  if (g_detail.frames % kFramesPerReport != 0) return;

  const double* s = g_detail.sums;
  const double n = kFramesPerReport;
  std::fprintf(stderr,
               "pass detail ms: mask %.3f mask_motion %.3f blur_h %.3f blur_v %.3f field_stabiliser %.3f "
               "physics_prep %.3f physics %.3f inertia %.3f simulation %.3f atlas %.3f reach_list %.3f "
               "composite %.3f matte_input %.3f matte_network %.3f matte_cut_out %.3f\n",
               s[0] / n, s[1] / n, s[2] / n, s[3] / n, s[4] / n, s[5] / n, s[6] / n, s[7] / n, s[8] / n,
               s[9] / n, s[10] / n, s[11] / n, s[12] / n, s[13] / n, s[14] / n);
  // Only the sums restart; the frame count keeps running.
  for (double& sum : g_detail.sums) sum = 0.0;
}

}  // namespace kyx
