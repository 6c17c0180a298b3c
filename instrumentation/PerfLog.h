// The performance log of one effect object: while the process-wide switch is
// on, measures every render call on the CPU and, through a ring of timestamp
// queries read without waiting, on the GPU, and about every 5 seconds appends
// one line to perf.log in the switch's folder.
#pragma once

#include <cstdint>
#include <string>

#include "instrumentation/PerfFolders.h"
#include "instrumentation/PerfWindow.h"

namespace kyx {

class PerfLog {
 public:
  // Near the start of a render call that has an input, before any pass.
  void BeginPerfFrame();
  // At the end of the same render call: the host viewport size and the render
  // scale (1 = full size).
  void EndPerfFrame(int width, int height, float renderScale);
  // Deletes the query names while the owner's GL context is current; logging
  // state and the window survive and the names are made again on demand.
  void ReleaseGL();
  bool Active() const { return perfActive_; }

 private:
  static constexpr int kRingEntries = 4;

  // Looks at the process-wide switch; false when this object is (now) inactive.
  bool CheckSwitch(double now);
  void CollectGpuTimes();

  bool perfActive_ = false;
  std::string perfFolder_;
  double nextCheck_ = 0.0;
  // Entry i times one frame with the pair (queries_[2i], queries_[2i + 1]).
  unsigned int queries_[2 * kRingEntries] = {};
  bool queriesCreated_ = false;
  bool pending_[kRingEntries] = {};
  std::int32_t entry_ = 0;
  double frameStart_ = 0.0;
  PerfWindow window_;
};

}  // namespace kyx
