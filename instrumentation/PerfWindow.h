// One averaging window of the performance log and the line that reports it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace kyx {

struct PerfWindow {
  static constexpr double kLength = 5.0;

  double start = 0.0;    // monotonic seconds
  double nextLog = 0.0;  // start + kLength
  double cpuSum = 0.0, cpuMax = 0.0;  // milliseconds per render call
  double gpuSum = 0.0, gpuMax = 0.0;  // milliseconds per GPU-timed frame
  std::int32_t frames = 0;
  std::int32_t gpuSamples = 0;

  void Reset(double now);
  void AddCpu(double ms);
  void AddGpu(double ms);

  // Appends the window's line as written by a render call at `now` (monotonic)
  // and `wallTime` (calendar, shown in local time): viewport size, render
  // scale, frame rate, GPU and CPU averages and maxima, after the time stamp
  // and the registered plugin name.
  void WriteLine(std::FILE* file, std::time_t wallTime, double now, int width, int height,
                 float renderScale) const;
};

}  // namespace kyx
