/*
 * Times a plugin frame by frame over a loop of pre-rendered performer frames, then times a plain
 * copy of the same inputs into the same framebuffer as a floor, and prints one key and value per
 * line. A non-empty input hands the whole run to the clip bench. With versus settings, the timed
 * frames alternate in rounds between the parameters as set and the versus values, each side after
 * two untimed settling frames, and a ratio of medians is kept per round. When pass times are asked
 * for, standard error is captured across the effect frames and the plugin's last report lines are
 * picked out of it.
 */
#include "tools/kyxhost/commands/BenchCommand.h"

#include "ffgl/GlApi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "tools/kyxhost/commands/ClipBench.h"
#include "tools/kyxhost/commands/CopyProgram.h"
#include "tools/kyxhost/commands/HostBeat.h"
#include "tools/kyxhost/commands/HostSession.h"
#include "tools/kyxhost/commands/InterruptedRun.h"
#include "tools/kyxhost/commands/Notes.h"
#include "tools/kyxhost/commands/ParameterArguments.h"
#include "tools/kyxhost/commands/PluginLogOutput.h"
#include "tools/kyxhost/commands/StandardOutput.h"
#include "tools/kyxhost/commands/StderrCapture.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/Performer.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"
#include "tools/kyxhost/lib/ProcessCpuTime.h"

namespace kyxhost {
namespace {

// Precomputed performer frames, one dance loop, so that drawing and
// uploading the input is never part of a timed frame.
constexpr int kLoopFrames = 30;
// Plugin time comes from the frame index at this rate, so frame 90 is at 1.5 s.
constexpr double kFrameRate = 60.0;

using Clock = std::chrono::steady_clock;

struct Summary {
  double mean = 0, min = 0, median = 0, max = 0;
};

// Takes the samples by value so sorting leaves the caller's order alone; an empty set gives all
// zeros. The median of 1, 4, 2, 3 is (2 + 3) / 2 = 2.5.
Summary Summarise(std::vector<double> samples) {
  Summary s;
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  double sum = 0;
  for (double v : samples) sum += v;
  s.mean = sum / static_cast<double>(samples.size());
  s.min = samples.front();
  s.max = samples.back();
  std::size_t n = samples.size();
  s.median = n % 2 ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
  return s;
}

// With key effect_ms this prints effect_ms, effect_ms_min, effect_ms_median and effect_ms_max,
// each to three decimals.
void PrintSummary(const char* key, const Summary& s) {
  std::printf("%s %.3f\n", key, s.mean);
  std::printf("%s_min %.3f\n", key, s.min);
  std::printf("%s_median %.3f\n", key, s.median);
  std::printf("%s_max %.3f\n", key, s.max);
}

double Milliseconds(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr const char* kPassTimesPrefix = "passes ms:";
constexpr const char* kPassDetailPrefix = "pass detail ms:";

// The plugin's last pass-time and pass-detail lines; every other line goes
// back to standard error so nothing the plugin said is lost.
struct PassReports {
  std::string times;
  std::string detail;
};

// Prefixes match only at the start of a line, and a later matching line replaces an earlier one,
// so the last report wins.
PassReports LastPassReports(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  PassReports last;
  while (std::getline(lines, line)) {
    if (line.rfind(kPassTimesPrefix, 0) == 0)
      last.times = line;
    else if (line.rfind(kPassDetailPrefix, 0) == 0)
      last.detail = line;
    else
      std::fprintf(stderr, "%s\n", line.c_str());
  }
  return last;
}

// "pass detail ms: mask 1.000 blur_h 2.000 ..." as one "pass_mask_ms 1.000"
// line per pass.
void PrintPassDetail(const std::string& detail) {
  // Drops the prefix, then reads name and value pairs; a trailing name with no value after it is
  // not printed.
  std::istringstream words(detail.substr(std::string(kPassDetailPrefix).size()));
  std::string name, value;
  while (words >> name >> value) std::printf("pass_%s_ms %s\n", name.c_str(), value.c_str());
}

}  // namespace

int RunBenchCommand(const BenchOptions& options) {
  CatchInterruptions();
  // The bpm is checked before the input switch, so the clip bench also gets a checked value.
  if (!std::isfinite(options.bpm) || options.bpm < 0.0) return Fail(2, "--bpm must be a finite number >= 0");
  // A video input goes to the clip bench before the size checks, because that bench can take its
  // size from the video.
  if (!options.input.empty()) return RunClipBench(options);
  std::string error;
  if (options.width <= 0 || options.height <= 0) return Fail(2, "--size WxH is required");
  if (options.frames <= 0 || options.warmup < 0) return Fail(2, "--frames must be > 0 and --warmup >= 0");
  // The plugin reads the switch while it is loaded.
  const bool passTimes = options.passTimes || options.passDetail;
  std::vector<std::pair<std::string, std::string>> switches;
  if (passTimes) switches.push_back({"FX_PASS_TIMES", "1"});
  if (options.passDetail) switches.push_back({"FX_PASS_DETAIL", "1"});

  HostSession host;
  if (const int code = host.MakeContext()) return code;
  if (const int code = host.Load(options.plugin, switches)) return code;
  PluginLibrary* plugin = &host.Plugin();
  std::vector<ParameterSetting> settings;
  std::vector<std::string> notes;
  if (!ResolveParameterArguments(*plugin, options.parameters, &settings, &error, &notes)) return Fail(2, error);
  PrintNotes(notes);

  // Very large sizes keep fewer frames of the loop so the inputs stay within
  // about a gigabyte.
  const double frameBytes = 4.0 * options.width * options.height;
  // At 1920x1080 a frame is 8,294,400 bytes and 1e9 over that is about 120, so the full 30 frames
  // are kept; at 7680x4320 only 7 fit. There are never fewer than 2.
  const int loopFrames = std::max(2, std::min(kLoopFrames, static_cast<int>(1e9 / frameBytes)));
  std::vector<InputTexture> inputs;
  inputs.reserve(loopFrames);
  Image picture;
  for (int i = 0; i < loopFrames; ++i) {
    // Frame i is drawn at i / loopFrames of the way through the performer loop.
    RenderPerformer(picture, options.width, options.height, kPerformerLoopSeconds * i / loopFrames);
    inputs.emplace_back(picture);
  }
  if (const int code = host.MakeFramebuffer(options.width, options.height)) return code;
  HostFramebuffer& framebuffer = host.Framebuffer();
  CopyProgram copy;
  if (!copy.Build(&error)) return Fail(2, error);
  // Waits for the uploads to finish so they do not fall into the instantiate time measured below.
  glFinish();

  std::vector<ParameterSetting> versus;
  if (!ResolveParameterArguments(*plugin, options.versus, &versus, &error)) return Fail(2, error);
  if (!versus.empty() && options.rounds <= 0) return Fail(2, "--rounds must be > 0");

  const Clock::time_point instantiateStart = Clock::now();
  if (const int code = host.Instantiate()) return code;
  PluginInstance* instance = &host.Instance();
  glFinish();
  const double instantiateMs = Milliseconds(instantiateStart);
  if (!ApplyParameterSettings(*instance, settings, &error)) return Fail(2, error);
  // The values `versus` replaces, to go back to between its rounds.
  std::vector<ParameterSetting> asSet = versus;
  // The values are read after the settings above are applied, so switching back restores the
  // effect as set.
  for (ParameterSetting& setting : asSet) setting.value = instance->GetParameter(setting.index);
  EchoPluginLog();

  // Each frame sets time and beat from its index and cycles through the loop's inputs. It then
  // waits on glFinish so that a frame's wall time covers its GPU work.
  auto effectFrame = [&](int frame) {
    double seconds = frame / kFrameRate;
    instance->SetTime(seconds);
    instance->SetBeatInfo(static_cast<float>(options.bpm), BarPhase(seconds, options.bpm));
    ffgl::FFResult result = instance->Process(framebuffer, inputs[static_cast<std::size_t>(frame % loopFrames)]);
    glFinish();
    return result == ffgl::kSuccess;
  };

  StderrCapture capture;
  if (passTimes && !capture.Start(&error)) return Fail(2, error);
  int frame = 0;
  // Every frame the effect runs, warm-up and settling included.
  const long plannedFrames = options.warmup + (versus.empty() ? options.frames : 2L * (options.frames + 2L * options.rounds));
  auto interrupted = [&](int done) {
    // Stopping the capture echoes the plugin's other lines back to standard error before the
    // interrupted exit.
    if (passTimes) LastPassReports(capture.Stop());
    return EndInterrupted(InterruptionExitStatus(), done, plannedFrames);
  };
  // Warm-up frames are untimed but still advance frame, so the timed frames carry on the plugin's
  // clock and the input loop.
  for (int i = 0; i < options.warmup; ++i, ++frame) {
    if (InterruptionExitStatus()) return interrupted(frame);
    if (!effectFrame(frame)) {
      if (passTimes) LastPassReports(capture.Stop());
      return Fail(4, "the plugin failed to process warm-up frame " + std::to_string(frame));
    }
  }
  std::vector<double> effectMs, versusMs, roundRatios;
  effectMs.reserve(static_cast<std::size_t>(options.frames));
  versusMs.reserve(static_cast<std::size_t>(options.frames));
  // Times `count` frames into `into`; false when one fails.
  auto timeFrames = [&](int count, std::vector<double>& into) {
    for (int i = 0; i < count; ++i, ++frame) {
      if (InterruptionExitStatus()) return false;
      Clock::time_point start = Clock::now();
      bool ok = effectFrame(frame);
      // A failing frame's time is still recorded before the run stops.
      into.push_back(Milliseconds(start));
      if (!ok) return false;
    }
    return true;
  };
  auto failFrame = [&]() {
    // An interruption noticed inside timeFrames also lands here and ends as interrupted, not as a
    // failed frame.
    if (InterruptionExitStatus()) return interrupted(frame);
    if (passTimes) LastPassReports(capture.Stop());
    return Fail(4, "the plugin failed to process frame " + std::to_string(frame));
  };
  // In versus mode this span also covers settling and versus frames; effect_cpu_ms is printed only
  // without versus.
  const double effectCpuStart = ProcessCpuMilliseconds();
  if (versus.empty()) {
    if (!timeFrames(options.frames, effectMs)) return failFrame();
  } else {
    // Each side settles for a few untimed frames after every switch.
    constexpr int kSettleFrames = 2;
    std::vector<double> settle;
    for (int round = 0; round < options.rounds; ++round) {
      // Frames 12 over rounds 5 gives 2 each with a remainder of 2, so the rounds run 3, 3, 2, 2
      // and 2 frames.
      const int count = options.frames / options.rounds + (round < options.frames % options.rounds ? 1 : 0);
      const std::size_t effectFrom = effectMs.size(), versusFrom = versusMs.size();
      // The values as set are reapplied every round, which undoes the previous round's versus
      // values.
      if (!ApplyParameterSettings(*instance, asSet, &error)) return Fail(2, error);
      if (!timeFrames(kSettleFrames, settle) || !timeFrames(count, effectMs)) return failFrame();
      if (!ApplyParameterSettings(*instance, versus, &error)) return Fail(2, error);
      if (!timeFrames(kSettleFrames, settle) || !timeFrames(count, versusMs)) return failFrame();
      // These medians use this round's samples only; a round whose effect median is zero adds no
      // ratio.
      const Summary e = Summarise({effectMs.begin() + static_cast<std::ptrdiff_t>(effectFrom), effectMs.end()});
      const Summary v = Summarise({versusMs.begin() + static_cast<std::ptrdiff_t>(versusFrom), versusMs.end()});
      if (e.median > 0) roundRatios.push_back(v.median / e.median);
    }
  }
  // Process CPU time over the span, divided by the number of timed frames.
  const double effectCpuMs = (ProcessCpuMilliseconds() - effectCpuStart) / options.frames;
  PassReports reports;
  if (passTimes) reports = LastPassReports(capture.Stop());
  EchoPluginLog();

  // The floor: the same input copied into the same framebuffer.
  auto copyFrame = [&](int i) {
    framebuffer.Bind();
    copy.Draw(inputs[static_cast<std::size_t>(i % loopFrames)]);
    glFinish();
  };
  for (int i = 0; i < options.warmup; ++i) {
    // An interruption during the copy reports only the effect frames done, since copy frames do
    // not advance frame.
    if (InterruptionExitStatus()) return EndInterrupted(InterruptionExitStatus(), frame, plannedFrames);
    copyFrame(i);
  }
  std::vector<double> copyMs;
  copyMs.reserve(static_cast<std::size_t>(options.frames));
  const double copyCpuStart = ProcessCpuMilliseconds();
  for (int i = 0; i < options.frames; ++i) {
    if (InterruptionExitStatus()) return EndInterrupted(InterruptionExitStatus(), frame, plannedFrames);
    Clock::time_point start = Clock::now();
    copyFrame(i);
    copyMs.push_back(Milliseconds(start));
  }
  const double copyCpuMs = (ProcessCpuMilliseconds() - copyCpuStart) / options.frames;

  // The effect summary covers every timed effect sample, from all rounds.
  Summary effect = Summarise(effectMs), copyCost = Summarise(copyMs);
  std::printf("plugin %s\n", plugin->Path().c_str());
  std::printf("renderer %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("size %dx%d\n", options.width, options.height);
  std::printf("frames %d\n", options.frames);
  std::printf("warmup %d\n", options.warmup);
  std::printf("instantiate_ms %.3f\n", instantiateMs);
  PrintSummary("effect_ms", effect);
  if (!versus.empty()) {
    const Summary v = Summarise(versusMs), ratios = Summarise(roundRatios);
    std::printf("rounds %d\n", options.rounds);
    PrintSummary("versus_ms", v);
    // Ratio of the overall medians, printed next to the median of each round's own ratio.
    std::printf("versus_over_effect %.3f\n", effect.median > 0 ? v.median / effect.median : 0.0);
    std::printf("versus_over_effect_round_median %.3f\n", ratios.median);
  }
  if (versus.empty()) std::printf("effect_cpu_ms %.3f\n", effectCpuMs);
  PrintSummary("copy_ms", copyCost);
  std::printf("copy_cpu_ms %.3f\n", copyCpuMs);
  // Uses means rather than medians, and gives zero when the copy mean is zero.
  std::printf("effect_over_copy %.2f\n", copyCost.mean > 0 ? effect.mean / copyCost.mean : 0.0);
  if (passTimes) {
    // An empty report means no matching line reached the capture.
    if (reports.times.empty())
      std::printf("pass_times none (the plugin wrote no \"passes ms:\" line during the timed frames)\n");
    else
      std::printf("%s\n", reports.times.c_str());
  }
  if (options.passDetail) {
    if (reports.detail.empty())
      std::printf("pass_detail none (the plugin wrote no \"pass detail ms:\" line during the timed frames)\n");
    else
      PrintPassDetail(reports.detail);
  }
  // Exit status 4 when FlushStandardOutput reports failure.
  return FlushStandardOutput() ? 0 : 4;
}

}  // namespace kyxhost
