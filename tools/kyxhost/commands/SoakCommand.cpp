/*
 * Stress-runs a plugin with random parameters. 120 performer frames are rendered up front as input
 * textures and cycled. Each frame every parameter is drawn from a generator seeded by
 * options.seed, so one seed repeats one sequence. The frame is then processed into a float target,
 * read back, and every pixel with any non-finite channel is counted. Live GL objects and resident
 * memory are taken after the first frame, reported to standard error at each tenth, and set
 * against the end counts on standard output. Any non-finite pixel gives exit code 5.
 */
#include "tools/kyxhost/commands/SoakCommand.h"

#include "ffgl/GlApi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "tools/kyxhost/commands/HostSession.h"
#include "tools/kyxhost/commands/PluginLogOutput.h"
#include "tools/kyxhost/lib/GlNames.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/Performer.h"
#include "tools/kyxhost/lib/ResidentMemory.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {
namespace {

constexpr double kFrameRate = 60.0;
constexpr int kLoopFrames = 120;  // one dance loop at 60 frames per second

// GL objects alive in the current context, by glIs* over every name handed
// out so far (Mesa never reuses a name).
long LiveGlObjects() {
  const unsigned highest = HighestGlNameHandedOut();
  long live = 0;
  for (unsigned name = 1; name <= highest; ++name)
    live += (glIsTexture(name) ? 1 : 0) + (glIsFramebuffer(name) ? 1 : 0) + (glIsBuffer(name) ? 1 : 0) +
            (glIsVertexArray(name) ? 1 : 0) + (glIsQuery(name) ? 1 : 0) + (glIsProgram(name) ? 1 : 0) +
            (glIsShader(name) ? 1 : 0);
  return live;
}


}  // namespace

int RunSoakCommand(const SoakOptions& options) {
  if (options.width <= 0 || options.height <= 0) return Fail(2, "--size WxH is required");
  if (options.frames <= 0) return Fail(2, "--soak must be > 0");

  HostSession host;
  if (const int code = host.MakeContext()) return code;
  if (const int code = host.Load(options.plugin)) return code;
  const std::vector<ParameterInfo> params = host.Plugin().ReadParameters(nullptr);

  std::vector<InputTexture> inputs;
  inputs.reserve(kLoopFrames);
  Image picture;
  for (int i = 0; i < kLoopFrames; ++i) {
    RenderPerformer(picture, options.width, options.height, i / kFrameRate);
    inputs.emplace_back(picture);
  }
  // A float target, so that an output pixel that is no number shows as one.
  if (const int code = host.MakeFramebuffer(options.width, options.height, GL_RGBA32F)) return code;
  HostFramebuffer& framebuffer = host.Framebuffer();
  if (const int code = host.Instantiate()) return code;
  PluginInstance* instance = &host.Instance();

  std::mt19937 random(options.seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  FloatImage output;
  long nonFinitePixels = 0;
  long objectsAtStart = 0, residentAtStart = 0;
  // 25 frames give a checkpoint every 2; fewer than 10 give one every frame. The last frame is
  // left to the final report.
  const long checkpointEvery = std::max(1L, options.frames / 10);
  const auto start = std::chrono::steady_clock::now();
  for (long frame = 0; frame < options.frames; ++frame) {
    for (const ParameterInfo& p : params) {
      // Uniform within [min, max]. A parameter with options gets an option index instead, and the
      // std::min keeps it below the count should the draw reach 1.
      float value = p.min + unit(random) * (p.max - p.min);
      if (!p.options.empty())
        value = static_cast<float>(std::min<std::size_t>(p.options.size() - 1,
                                                         static_cast<std::size_t>(unit(random) * p.options.size())));
      instance->SetParameter(p.index, value);
    }
    instance->SetTime(static_cast<double>(frame) / kFrameRate);
    // frame % 120 loops the same dance over and over.
    if (instance->Process(framebuffer, inputs[static_cast<std::size_t>(frame % kLoopFrames)]) != ffgl::kSuccess)
      return Fail(4, "the plugin failed to process frame " + std::to_string(frame));
    output = framebuffer.ReadFloatImage();
    // A pixel counts once, however many of its channels are not finite.
    for (std::size_t i = 0; i < output.rgba.size(); i += 4)
      if (!std::isfinite(output.rgba[i]) || !std::isfinite(output.rgba[i + 1]) || !std::isfinite(output.rgba[i + 2]) ||
          !std::isfinite(output.rgba[i + 3]))
        ++nonFinitePixels;
    // The start counts are taken once the first frame has made everything.
    if (frame == 0) {
      objectsAtStart = LiveGlObjects();
      residentAtStart = ResidentMemoryKiB();
    }
    // A tenth of the way at a time, so a long soak shows whether anything grows.
    if ((frame + 1) % checkpointEvery == 0 && frame + 1 < options.frames) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(stderr, "soak frame %ld of %ld: non_finite_pixels %ld gl_objects %ld resident_kib %ld seconds %.0f\n",
                   frame + 1, options.frames, nonFinitePixels, LiveGlObjects(), ResidentMemoryKiB(), elapsed);
      std::fflush(stderr);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EchoPluginLog();
  std::printf("size %dx%d\n", options.width, options.height);
  std::printf("frames %ld\n", options.frames);
  std::printf("non_finite_pixels %ld\n", nonFinitePixels);
  std::printf("gl_objects_start %ld\n", objectsAtStart);
  std::printf("gl_objects_end %ld\n", LiveGlObjects());
  std::printf("resident_kib_start %ld\n", residentAtStart);
  std::printf("resident_kib_end %ld\n", ResidentMemoryKiB());
  std::printf("seconds %.1f\n", seconds);
  std::printf("frames_per_second %.1f\n", static_cast<double>(options.frames) / seconds);
  return nonFinitePixels == 0 ? 0 : 5;
}

}  // namespace kyxhost
