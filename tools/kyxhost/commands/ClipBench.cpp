#include "tools/kyxhost/commands/ClipBench.h"

#include "ffgl/GlApi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tools/kyxhost/commands/FrameSink.h"
#include "tools/kyxhost/commands/InputSource.h"
#include "tools/kyxhost/commands/ParameterArguments.h"
#include "tools/kyxhost/commands/PluginLogOutput.h"
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {
namespace {

using Clock = std::chrono::steady_clock;

// Frames of the video held on the GPU for the effect-alone run.
constexpr int kHeldFrames = 30;

int Fail(int code, const std::string& message) {
  EchoPluginLog();
  std::fprintf(stderr, "kyxhost: %s\n", message.c_str());
  return code;
}

double Milliseconds(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void PrintMeanAndMedian(const char* key, std::vector<double> samples) {
  if (samples.empty()) return;
  double sum = 0;
  for (double v : samples) sum += v;
  std::sort(samples.begin(), samples.end());
  std::size_t n = samples.size();
  double median = n % 2 ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
  std::printf("%s %.3f\n%s_median %.3f\n", key, sum / static_cast<double>(n), key, median);
}

double Mean(const std::vector<double>& samples) {
  double sum = 0;
  for (double v : samples) sum += v;
  return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

// Processor time of the whole process (every thread, llvmpipe's included),
// which other users of a shared machine disturb less than the wall clock.
double ProcessCpuMilliseconds() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

float BarPhase(double seconds, double bpm) {
  double bars = seconds * bpm / 60.0 / 4.0;
  return static_cast<float>(bars - std::floor(bars));
}

// Removes the thrown-away clip however the bench ends.
struct ScratchFile {
  std::filesystem::path path;
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

}  // namespace

int RunClipBench(const BenchOptions& options) {
  std::string error;
  if (options.frames <= 0 || options.warmup < 0) return Fail(2, "--frames must be > 0 and --warmup >= 0");
  std::unique_ptr<InputSource> held = InputSource::Open(options.input, &error);
  if (!held) return Fail(2, error);
  const int width = options.width > 0 ? options.width : held->NaturalWidth();
  const int height = options.height > 0 ? options.height : held->NaturalHeight();
  if (width <= 0 || height <= 0) return Fail(2, "--input for a clip bench must be a video");

  std::unique_ptr<GlContext> context = GlContext::Create(&error);
  if (!context) return Fail(2, error);
  std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(options.plugin, &error);
  if (!plugin) return Fail(2, error);
  std::vector<ParameterSetting> settings;
  if (!ResolveParameterArguments(*plugin, options.parameters, &settings, &error)) return Fail(2, error);

  // The effect-alone run reads frames of the video already uploaded.
  std::vector<InputTexture> inputs;
  Image picture;
  for (int i = 0; i < kHeldFrames; ++i) {
    double unused = 0;
    InputSource::Status status = held->Next(i, 0.0, width, height, &picture, &unused, &error);
    if (status == InputSource::Status::kError) return Fail(4, error);
    if (status == InputSource::Status::kEnd) break;
    inputs.emplace_back(picture);
  }
  held.reset();
  if (inputs.empty()) return Fail(2, options.input + " holds no frames");
  HostFramebuffer framebuffer(width, height);
  if (!framebuffer.Complete()) return Fail(2, "cannot make the host framebuffer");

  std::unique_ptr<PluginInstance> instance =
      PluginInstance::Create(*plugin, {0, 0, static_cast<ffgl::FFUInt32>(width), static_cast<ffgl::FFUInt32>(height)}, &error);
  if (!instance) return Fail(3, error);
  instance->SetHostInfo("kyxhost", "1.0");
  if (!ApplyParameterSettings(*instance, settings, &error)) return Fail(2, error);
  EchoPluginLog();

  double hostSeconds = 0.0;
  auto process = [&](const InputTexture& input, double seconds) {
    hostSeconds = seconds;
    instance->SetTime(seconds);
    instance->SetBeatInfo(static_cast<float>(options.bpm), BarPhase(seconds, options.bpm));
    ffgl::FFResult result = instance->Process(framebuffer, input);
    glFinish();
    return result == ffgl::kSuccess;
  };

  std::vector<double> effectMs;
  double effectCpu = 0.0;
  for (int i = 0; i < options.warmup + options.frames; ++i) {
    if (i == options.warmup) effectCpu = ProcessCpuMilliseconds();
    Clock::time_point start = Clock::now();
    if (!process(inputs[static_cast<std::size_t>(i) % inputs.size()], i / 60.0))
      return Fail(4, "the plugin failed to process frame " + std::to_string(i));
    if (i >= options.warmup) effectMs.push_back(Milliseconds(start));
  }
  effectCpu = ProcessCpuMilliseconds() - effectCpu;
  inputs.clear();

  // The whole path, into a clip that is removed afterwards.
  std::unique_ptr<InputSource> video = InputSource::Open(options.input, &error);
  if (!video) return Fail(2, error);
  ScratchFile scratch{std::filesystem::temp_directory_path() /
                      ("kyxhost-bench-" + std::to_string(Clock::now().time_since_epoch().count()) + ".mov")};
  OutputRequest request;
  request.path = scratch.path.string();
  request.codec = options.codec;
  request.flatten = true;
  request.width = width;
  request.height = height;
  std::unique_ptr<FrameSink> sink = OpenFrameSink(request, *video, &error);
  if (!sink) return Fail(2, error);

  std::unique_ptr<InputTexture> texture;
  Image output;
  std::vector<double> clipMs, decodeMs, uploadMs, readMs, writeMs;
  const double base = hostSeconds + 1.0;
  int frame = 0;
  double clipCpu = 0.0;
  for (; frame < options.warmup + options.frames; ++frame) {
    if (frame == options.warmup) clipCpu = ProcessCpuMilliseconds();
    Clock::time_point start = Clock::now();
    double fromStart = 0.0;
    InputSource::Status status = video->Next(frame, 0.0, width, height, &picture, &fromStart, &error);
    if (status == InputSource::Status::kError) return Fail(4, error);
    if (status == InputSource::Status::kEnd) break;
    double decoded = Milliseconds(start);
    UploadPicture(texture, picture);
    double uploaded = Milliseconds(start);
    if (!process(*texture, base + fromStart)) return Fail(4, "the plugin failed to process frame " + std::to_string(frame));
    double processed = Milliseconds(start);
    framebuffer.ReadImage(&output);
    double read = Milliseconds(start);
    if (!sink->Write(&output, fromStart, &error)) return Fail(4, error);
    double total = Milliseconds(start);
    if (frame < options.warmup) continue;
    clipMs.push_back(total);
    decodeMs.push_back(decoded);
    uploadMs.push_back(uploaded - decoded);
    readMs.push_back(read - processed);
    writeMs.push_back(total - read);
  }
  Clock::time_point finishing = Clock::now();
  if (!sink->Finish(&error)) return Fail(4, error);
  double finishMs = Milliseconds(finishing);
  clipCpu = ProcessCpuMilliseconds() - clipCpu;
  if (clipMs.empty()) return Fail(2, options.input + " is shorter than --warmup");
  EchoPluginLog();

  const double effect = Mean(effectMs);
  // The encoder's last frames are flushed after the loop; they belong to the
  // per-frame cost too.
  const double clip = Mean(clipMs) + finishMs / static_cast<double>(clipMs.size());
  std::printf("plugin %s\n", plugin->Path().c_str());
  std::printf("renderer %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("input %s\n", options.input.c_str());
  std::printf("size %dx%d\n", width, height);
  std::printf("frames %zu\n", clipMs.size());
  std::printf("warmup %d\n", options.warmup);
  std::printf("codec %s\n", options.codec.empty() ? "hap_alpha" : options.codec.c_str());
  PrintMeanAndMedian("effect_ms", effectMs);
  PrintMeanAndMedian("clip_ms", clipMs);
  std::printf("clip_finish_ms %.3f\n", finishMs);
  std::printf("decode_wait_ms %.3f\n", Mean(decodeMs));
  std::printf("upload_ms %.3f\n", Mean(uploadMs));
  std::printf("read_back_ms %.3f\n", Mean(readMs));
  std::printf("encode_wait_ms %.3f\n", Mean(writeMs));
  std::printf("clip_overhead_pct %.1f\n", effect > 0 ? 100.0 * (clip - effect) / effect : 0.0);
  const double frames = static_cast<double>(clipMs.size());
  std::printf("effect_cpu_ms %.3f\n", effectCpu / static_cast<double>(effectMs.size()));
  std::printf("clip_cpu_ms %.3f\n", clipCpu / frames);
  std::printf("clip_cpu_overhead_pct %.1f\n",
              effectCpu > 0 ? 100.0 * (clipCpu / frames - effectCpu / effectMs.size()) / (effectCpu / effectMs.size()) : 0.0);
  std::fflush(stdout);
  return 0;
}

}  // namespace kyxhost
