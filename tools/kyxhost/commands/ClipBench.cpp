#include "tools/kyxhost/commands/ClipBench.h"

#include "ffgl/GlApi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "tools/kyxhost/commands/HostBeat.h"
#include "tools/kyxhost/commands/HostSession.h"
#include "tools/kyxhost/commands/InterruptedRun.h"
#include "tools/kyxhost/commands/Notes.h"
#include "tools/kyxhost/commands/OpenFrameSink.h"
#include "tools/kyxhost/commands/OpenInputSource.h"
#include "tools/kyxhost/commands/ParameterArguments.h"
#include "tools/kyxhost/commands/PluginLogOutput.h"
#include "tools/kyxhost/commands/StandardOutput.h"
#include "tools/kyxhost/lib/ClipFormats.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"
#include "tools/kyxhost/lib/ProcessCpuTime.h"

namespace kyxhost {
namespace {

// The whole path's clip; its container's default codec unless --codec says.
constexpr const char* kScratchName = "kyxhost-bench.mov";

using Clock = std::chrono::steady_clock;

// Frames of the video held on the GPU for the effect-alone run: at most
// this many, and no more than a share of a video's length, which leaves the
// rest to the whole path.
constexpr int kHeldFrames = 30;
constexpr int kHeldShare = 4;

double Milliseconds(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Mean(const std::vector<double>& samples) {
  double sum = 0;
  for (double v : samples) sum += v;
  return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  std::size_t n = samples.size();
  return n % 2 ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
}

void PrintMeanAndMedian(const char* key, const std::vector<double>& samples) {
  if (samples.empty()) return;
  std::printf("%s %.3f\n%s_median %.3f\n", key, Mean(samples), key, Median(samples));
}

double OverheadPercent(double effect, double clip) { return effect > 0 ? 100.0 * (clip - effect) / effect : 0.0; }

// The overhead of each round: its median, the distance between its lowest
// and highest value, and every value in round order.
void PrintRounds(const char* key, const std::vector<double>& rounds) {
  const auto [low, high] = std::minmax_element(rounds.begin(), rounds.end());
  std::printf("%s_median %.1f\n%s_spread %.1f\n%s_rounds", key, Median(rounds), key, *high - *low, key);
  for (double v : rounds) std::printf(" %.1f", v);
  std::printf("\n");
}

// Waits until the decoding and encoding threads have gone quiet: the decoder
// has filled its queue and the encoder emptied its own (at most 3 s).
// Answers the processor time used meanwhile, which belongs to the whole path.
double SettleBackgroundThreads() {
  const double start = ProcessCpuMilliseconds();
  double last = start;
  int quiet = 0;
  for (int i = 0; i < 60 && quiet < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double now = ProcessCpuMilliseconds();
    quiet = now - last < 5.0 ? quiet + 1 : 0;  // a tenth of a core
    last = now;
  }
  return ProcessCpuMilliseconds() - start;
}

// Removes the thrown-away clip however the bench ends.
struct ScratchFile {
  std::filesystem::path path;
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

// One run of the effect alone or of the whole path: wall time per frame and
// the process time of the run.
struct Run {
  std::vector<double> ms;
  double cpuMs = 0.0;
  double finishMs = 0.0;  // the whole path: the encoder's flush at the end
  double PerFrame() const { return ms.empty() ? 0.0 : Mean(ms) + finishMs / static_cast<double>(ms.size()); }
  double CpuPerFrame() const { return ms.empty() ? 0.0 : cpuMs / static_cast<double>(ms.size()); }
};

}  // namespace

std::string ClipBenchCodec(const std::string& chosen) {
  return chosen.empty() ? FindClipContainer(kScratchName)->defaultCodec : chosen;
}

int RunClipBench(const BenchOptions& options) {
  std::string error;
  if (options.frames <= 0 || options.warmup < 0 || options.rounds <= 0)
    return Fail(2, "--frames and --rounds must be > 0 and --warmup >= 0");
  // One decoder for both: its first pictures are held for the effect alone,
  // the rest go through the whole path.
  std::unique_ptr<InputSource> video = OpenInputSource(options.input, &error);
  if (!video) return Fail(2, error);
  const int width = options.width > 0 ? options.width : video->NaturalWidth();
  const int height = options.height > 0 ? options.height : video->NaturalHeight();
  if (width <= 0 || height <= 0) return Fail(2, "--input for a clip bench must be a video");
  const double step = 1.0 / (video->FrameRate().Valid() ? video->FrameRate().Value() : 60.0);
  const int heldFrames =
      video->FrameCount() > 0 ? std::min(kHeldFrames, std::max(1, video->FrameCount() / kHeldShare)) : kHeldFrames;

  HostSession host;
  if (const int code = host.MakeContext()) return code;
  // As in a render, the animation follows the media time (read at load).
  if (const int code = host.Load(options.plugin, {{"FX_DEMO_CLOCK", "1"}})) return code;
  PluginLibrary* plugin = &host.Plugin();
  std::vector<ParameterSetting> settings;
  std::vector<std::string> notes;
  if (!ResolveParameterArguments(*plugin, options.parameters, &settings, &error, &notes)) return Fail(2, error);
  PrintNotes(notes);

  // The effect-alone runs read frames of the video already uploaded.
  std::vector<InputTexture> inputs;
  Image picture;
  int frame = 0;
  for (; frame < heldFrames; ++frame) {
    if (InterruptionExitStatus()) return EndInterrupted(InterruptionExitStatus(), 0, options.warmup + options.frames);
    double unused = 0;
    InputSource::Status status = video->Next(frame, 0.0, width, height, &picture, &unused, &error);
    if (status == InputSource::Status::kError) return Fail(4, error);
    if (status == InputSource::Status::kEnd) break;
    inputs.emplace_back(picture);
  }
  if (inputs.empty()) return Fail(2, options.input + " holds no frames");
  if (const int code = host.MakeFramebuffer(width, height)) return code;
  HostFramebuffer& framebuffer = host.Framebuffer();
  if (const int code = host.Instantiate()) return code;
  PluginInstance* instance = &host.Instance();
  if (!ApplyParameterSettings(*instance, settings, &error)) return Fail(2, error);
  EchoPluginLog();

  // One host clock through every run, a frame of the video at a time.
  long processed = 0;
  long effectFrames = 0, pathFrames = 0;  // run so far, for an interruption
  auto process = [&](const InputTexture& input) {
    const double seconds = static_cast<double>(processed++) * step;
    instance->SetTime(seconds);
    instance->SetBeatInfo(static_cast<float>(options.bpm), BarPhase(seconds, options.bpm));
    ffgl::FFResult result = instance->Process(framebuffer, input);
    glFinish();
    return result == ffgl::kSuccess;
  };

  std::size_t nextHeld = 0;
  auto runEffect = [&](int frames, Run* run) {
    const double cpuStart = ProcessCpuMilliseconds();
    for (int i = 0; i < frames; ++i) {
      if (InterruptionExitStatus()) return false;
      Clock::time_point start = Clock::now();
      if (!process(inputs[nextHeld++ % inputs.size()])) return false;
      run->ms.push_back(Milliseconds(start));
      ++effectFrames;
    }
    run->cpuMs += ProcessCpuMilliseconds() - cpuStart;
    return true;
  };
  // A failed run: interrupted, or a frame that failed.
  const long plannedFrames = 2L * (options.warmup + options.frames);
  auto endRun = [&](int code, const std::string& message) {
    if (const int status = InterruptionExitStatus()) return EndInterrupted(status, effectFrames + pathFrames, plannedFrames);
    return Fail(code, message);
  };

  // The whole path, into a clip that is removed afterwards: one decoder and
  // one encoder through every round, as in a render. Between rounds their
  // threads are let finish what they have started; that processor time is
  // counted to the whole path, and none of it runs into the effect's rounds.
  ScratchFile scratch{std::filesystem::temp_directory_path() /
                      ("kyxhost-bench-" + std::to_string(Clock::now().time_since_epoch().count()) +
                       LowerExtension(kScratchName))};
  OutputRequest request;
  request.path = scratch.path.string();
  request.codec = options.codec;
  request.flatten = true;
  request.width = width;
  request.height = height;
  std::unique_ptr<FrameSink> sink = OpenFrameSink(request, *video, &error);
  if (!sink) return Fail(2, error);
  SettleBackgroundThreads();  // the decoder's start, before anything is timed
  std::vector<double> decodeMs, uploadMs, readMs, writeMs;
  std::unique_ptr<InputTexture> texture;
  Image output;
  bool ended = false;
  double origin = -1.0;  // the media time of the first picture written
  int failCode = 0;
  auto failed = [&](int code) {
    failCode = code;
    return false;
  };
  auto runClip = [&](int frames, Run* run) {
    const double cpuStart = ProcessCpuMilliseconds();
    for (int i = 0; i < frames && !ended; ++i, ++frame) {
      if (InterruptionExitStatus()) return failed(InterruptionExitStatus());
      Clock::time_point start = Clock::now();
      double fromStart = 0.0;
      InputSource::Status status = video->Next(frame, 0.0, width, height, &picture, &fromStart, &error);
      if (status == InputSource::Status::kError) return failed(4);
      if (status == InputSource::Status::kEnd) {
        ended = true;
        break;
      }
      double decoded = Milliseconds(start);
      UploadPicture(texture, picture);
      double uploaded = Milliseconds(start);
      if (!process(*texture)) {
        error = "the plugin failed to process frame " + std::to_string(frame);
        return failed(4);
      }
      double processedMs = Milliseconds(start);
      framebuffer.ReadImage(&output);
      double read = Milliseconds(start);
      if (origin < 0.0) origin = fromStart;
      if (!sink->Write(&output, fromStart - origin, &error)) return failed(4);
      ++pathFrames;
      double total = Milliseconds(start);
      run->ms.push_back(total);
      decodeMs.push_back(decoded);
      uploadMs.push_back(uploaded - decoded);
      readMs.push_back(read - processedMs);
      writeMs.push_back(total - read);
    }
    run->cpuMs += ProcessCpuMilliseconds() - cpuStart + SettleBackgroundThreads();
    return true;
  };

  const int rounds = std::min(options.rounds, options.frames);
  if (options.warmup > 0) {
    Run unused;
    if (!runEffect(options.warmup, &unused)) return endRun(4, "the plugin failed to process a frame");
    if (!runClip(options.warmup, &unused)) return endRun(failCode, error);
    decodeMs.clear(), uploadMs.clear(), readMs.clear(), writeMs.clear();
  }
  std::vector<Run> effectRounds, clipRounds;
  for (int round = 0; round < rounds && !ended; ++round) {
    const int frames = options.frames * (round + 1) / rounds - options.frames * round / rounds;
    Run effect, clip;
    if (!runEffect(frames, &effect)) return endRun(4, "the plugin failed to process a frame");
    if (!runClip(frames, &clip)) return endRun(failCode, error);
    if (clip.ms.empty()) break;
    effectRounds.push_back(effect);
    clipRounds.push_back(clip);
  }
  Clock::time_point finishing = Clock::now();
  const double finishCpu = ProcessCpuMilliseconds();
  if (!sink->Finish(&error)) return Fail(4, error);
  const double finishMs = Milliseconds(finishing);
  if (clipRounds.empty()) return Fail(2, options.input + " is shorter than --warmup");

  // The encoder's last frames are flushed after the last round; that cost is
  // spread over every frame of the whole path.
  Run effectAll, clipAll;
  for (const Run& r : clipRounds) clipAll.ms.insert(clipAll.ms.end(), r.ms.begin(), r.ms.end());
  const double clipFrames = static_cast<double>(clipAll.ms.size());
  const double flushCpuShare = (ProcessCpuMilliseconds() - finishCpu) / clipFrames;
  std::vector<double> wallRounds, cpuRounds;
  for (std::size_t r = 0; r < clipRounds.size(); ++r) {
    Run& clip = clipRounds[r];
    const Run& effect = effectRounds[r];
    clip.finishMs = finishMs * static_cast<double>(clip.ms.size()) / clipFrames;
    clip.cpuMs += flushCpuShare * static_cast<double>(clip.ms.size());
    wallRounds.push_back(OverheadPercent(effect.PerFrame(), clip.PerFrame()));
    cpuRounds.push_back(OverheadPercent(effect.CpuPerFrame(), clip.CpuPerFrame()));
    effectAll.ms.insert(effectAll.ms.end(), effect.ms.begin(), effect.ms.end());
    effectAll.cpuMs += effect.cpuMs;
    clipAll.cpuMs += clip.cpuMs;
  }
  clipAll.finishMs = finishMs;
  EchoPluginLog();

  std::printf("plugin %s\n", plugin->Path().c_str());
  std::printf("renderer %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("input %s\n", options.input.c_str());
  std::printf("size %dx%d\n", width, height);
  std::printf("frames %zu\n", clipAll.ms.size());
  std::printf("warmup %d\n", options.warmup);
  std::printf("rounds %zu\n", clipRounds.size());
  std::printf("codec %s\n", ClipBenchCodec(options.codec).c_str());
  PrintMeanAndMedian("effect_ms", effectAll.ms);
  PrintMeanAndMedian("clip_ms", clipAll.ms);
  std::printf("clip_finish_ms %.3f\n", finishMs);
  std::printf("decode_wait_ms %.3f\n", Mean(decodeMs));
  std::printf("upload_ms %.3f\n", Mean(uploadMs));
  std::printf("read_back_ms %.3f\n", Mean(readMs));
  std::printf("encode_wait_ms %.3f\n", Mean(writeMs));
  std::printf("clip_overhead_pct %.1f\n", OverheadPercent(effectAll.PerFrame(), clipAll.PerFrame()));
  PrintRounds("clip_overhead_pct", wallRounds);
  std::printf("effect_cpu_ms %.3f\n", effectAll.CpuPerFrame());
  std::printf("clip_cpu_ms %.3f\n", clipAll.CpuPerFrame());
  std::printf("clip_cpu_overhead_pct %.1f\n", OverheadPercent(effectAll.CpuPerFrame(), clipAll.CpuPerFrame()));
  PrintRounds("clip_cpu_overhead_pct", cpuRounds);
  return FlushStandardOutput() ? 0 : 4;
}

}  // namespace kyxhost
