/*
 * Gathers one window's CPU and GPU frame times and writes them as a single line, stamped with
 * local time and the registered plugin name.
 */
#include "instrumentation/PerfWindow.h"

#include <algorithm>
#include <cstring>

#include "ffgl/FFGLPluginInfo.h"
#include "instrumentation/LocalTime.h"

namespace kyx {
namespace {

void FormatLocalTime(std::time_t wallTime, char (&stamp)[32]) {
  stamp[0] = '\0';
  std::tm local{};
  if (!ToLocalTime(wallTime, &local)) return;
  // A failed conversion or format leaves an empty stamp.
  if (std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local) == 0) stamp[0] = '\0';
}

// The registered name field is 16 bytes and not terminated when full.
void RegisteredPluginName(char (&name)[17]) {
  std::memset(name, 0, sizeof(name));
  const CFFGLPluginInfo* info = RegisteredPluginInfo();
  // Copies all 16 bytes into a zeroed 17-byte buffer, so the name always ends in a terminator.
  if (info) std::memcpy(name, info->GetPluginInfo()->PluginName, 16);
}

}  // namespace

void PerfWindow::Reset(double now) {
  frames = 0;
  gpuSamples = 0;
  cpuSum = cpuMax = gpuSum = gpuMax = 0.0;
  start = now;
  nextLog = now + kLength;
}

void PerfWindow::AddCpu(double ms) {
  frames += 1;
  cpuSum += ms;
  cpuMax = std::max(cpuMax, ms);
}

void PerfWindow::AddGpu(double ms) {
  gpuSum += ms;
  gpuSamples += 1;
  gpuMax = std::max(gpuMax, ms);
}

void PerfWindow::WriteLine(std::FILE* file, std::time_t wallTime, double now, int width, int height,
                           float renderScale) const {
  char stamp[32];
  FormatLocalTime(wallTime, stamp);
  char name[17];
  RegisteredPluginName(name);
  // 150 frames over 5 s gives 30 fps. The 0.001 s floor prevents division by zero.
  const double fps = frames / std::max(0.001, now - start);
  // -1 marks a window with no GPU results.
  const double gpu = gpuSamples > 0 ? gpuSum / gpuSamples : -1.0;
  // Never divides by zero: an empty window gives 0.
  const double cpu = cpuSum / std::max<std::int32_t>(1, frames);
  // The scale is printed as a percentage, so 0.5 shows as 50%.
  std::fprintf(file,
               "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms "
               "(max %5.2f)\n",
               stamp, name, width, height, renderScale * 100.0, fps, gpu, gpuMax, cpu, cpuMax);
}

}  // namespace kyx
