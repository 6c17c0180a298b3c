#include "tools/kyxhost/commands/RenderCommand.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

#include "tools/kyxhost/commands/HostBeat.h"
#include "tools/kyxhost/commands/Notes.h"
#include "tools/kyxhost/commands/OpenFrameSink.h"
#include "tools/kyxhost/commands/OpenInputSource.h"
#include "tools/kyxhost/commands/OutputRefusals.h"
#include "tools/kyxhost/commands/ParameterArguments.h"
#include "tools/kyxhost/commands/PluginLogOutput.h"
#include "tools/kyxhost/commands/ProgressLine.h"
#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/Environment.h"
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/Interruptions.h"
#include "tools/kyxhost/lib/ParameterTimeline.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {
namespace {

int Fail(int code, const std::string& message) {
  EchoPluginLog();
  std::fprintf(stderr, "kyxhost: %s\n", message.c_str());
  return code;
}

bool ReportDeviations(const char* when, int frame, const HostGlState& host) {
  std::vector<std::string> deviations = CheckContextState(host);
  for (const std::string& d : deviations) std::fprintf(stderr, "kyxhost: state after %s (frame %d): %s\n", when, frame, d.c_str());
  if (!deviations.empty()) ResetContextState(host);
  return deviations.empty();
}

std::string InterruptedText(int frames, int total) {
  std::string counted = total >= 0 ? std::to_string(frames) + " of " + std::to_string(total) + " frames"
                                   : std::to_string(frames) + (frames == 1 ? " frame" : " frames");
  return "interrupted after " + counted + "; nothing written";
}

}  // namespace

int RunRenderCommand(const RenderOptions& options) {
  std::string error;
  CatchInterruptions();
  if (options.frames == 0 || options.frames < -1 || !(options.fps > 0.0))
    return Fail(2, "--frames must be at least 1 and --fps > 0");
  if (!std::isfinite(options.bpm) || options.bpm < 0.0) return Fail(2, "--bpm must be a finite number >= 0");
  if (options.hasDownbeat && !std::isfinite(options.downbeat))
    return Fail(2, "--downbeat must be a finite number of seconds");
  int width = options.width, height = options.height;
  InputOptions prepare;
  prepare.squarePixels = width <= 0 || height <= 0;  // a given --size stretches the picture anyway
  std::unique_ptr<InputSource> input = OpenInputSource(options.input, &error, prepare);
  if (!input) return Fail(2, error);
  if (width <= 0 || height <= 0) {
    width = input->NaturalWidth() > 0 ? input->NaturalWidth() : 640;
    height = input->NaturalHeight() > 0 ? input->NaturalHeight() : 360;
  }
  // A video runs to its end unless --frames says otherwise.
  const bool hasLength = input->FrameCount() >= 0;
  const int limit = options.frames >= 0 ? options.frames : hasLength ? INT_MAX : 60;
  const int total = options.frames >= 0 ? options.frames : hasLength && input->FrameCount() > 0 ? input->FrameCount() : -1;

  const std::string refusal = RefuseOutput(options.input, options.out);
  if (!refusal.empty()) return Fail(2, refusal);

  OutputRequest request;
  request.path = options.out;
  request.codec = options.codec;
  request.flatten = options.flatten;
  request.width = width;
  request.height = height;
  request.fps = options.fps;
  request.frames = total >= 0 ? total : limit != INT_MAX ? limit : -1;
  std::vector<std::string> notes;
  std::unique_ptr<FrameSink> sink = OpenFrameSink(request, *input, &error, &notes);
  if (!sink) return Fail(2, error);
  PrintNotes(notes);

  std::unique_ptr<GlContext> context = GlContext::Create(&error);
  if (!context) return Fail(2, error);
  // The plugin reads the switch while it is loaded: its animation then
  // follows the media time, so that a bake does not depend on the machine's speed.
  if (!SetEnvironmentValue("FX_DEMO_CLOCK", "1")) return Fail(2, "cannot set FX_DEMO_CLOCK");
  std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(options.plugin, &error);
  if (!plugin) return Fail(2, error);
  std::vector<ParameterRamp> ramps;
  notes.clear();
  if (!ResolveParameterRamps(*plugin, options.parameters, &ramps, &error, &notes)) return Fail(2, error);
  PrintNotes(notes);
  ParameterTimeline parameters(std::move(ramps));

  bool stateClean = true;
  HostFramebuffer framebuffer(width, height);
  if (!framebuffer.Complete()) return Fail(2, "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " framebuffer");
  HostGlState beforeInstantiate = CaptureHostState();
  std::unique_ptr<PluginInstance> instance =
      PluginInstance::Create(*plugin, {0, 0, static_cast<ffgl::FFUInt32>(width), static_cast<ffgl::FFUInt32>(height)}, &error);
  if (!instance) return Fail(3, error);
  if (options.checkState) stateClean &= ReportDeviations("instantiate", 0, beforeInstantiate);
  instance->SetHostInfo("kyxhost", "1.0");
  EchoPluginLog();

  // A progress line on a terminal; PNG frames are named on standard output
  // once they are in place.
  ProgressLine progress;
  auto failFrame = [&](int code, const std::string& message) {
    progress.Finish();
    return Fail(code, message);
  };
  std::unique_ptr<InputTexture> texture;
  Image picture, output;
  int frame = 0;
  for (; frame < limit && !InterruptionExitStatus(); ++frame) {
    double fromStart = frame / options.fps;
    InputSource::Status status =
        input->Next(frame, options.timeStart + fromStart, width, height, &picture, &fromStart, &error);
    if (status == InputSource::Status::kEnd) break;
    if (status == InputSource::Status::kError) return failFrame(4, error);
    const double seconds = options.timeStart + fromStart;
    UploadPicture(texture, picture);

    instance->SetTime(seconds);
    const double beatSeconds = options.hasDownbeat ? fromStart - options.downbeat : seconds;
    instance->SetBeatInfo(static_cast<float>(options.bpm), BarPhase(beatSeconds, options.bpm));
    if (!parameters.Send(*instance, fromStart, &error)) return failFrame(2, error);
    framebuffer.Clear(0.0f, 0.0f, 0.0f, 0.0f);
    if (instance->Process(framebuffer, *texture) != ffgl::kSuccess)
      return failFrame(4, "the plugin failed to process frame " + std::to_string(frame));
    if (options.checkState) stateClean &= ReportDeviations("process", frame, instance->ExpectedHostState(framebuffer));
    EchoPluginLog();

    framebuffer.ReadImage(&output);
    if (!sink->Write(&output, fromStart, &error)) return failFrame(4, error);
    progress.Update(frame + 1, total);
  }
  progress.Finish();
  if (const int interrupted = InterruptionExitStatus()) {
    sink.reset();  // removes what was begun
    return Fail(interrupted, InterruptedText(frame, total >= 0 ? total : limit != INT_MAX ? limit : -1));
  }
  HostGlState beforeDelete = CaptureHostState();
  instance.reset();
  if (options.checkState) stateClean &= ReportDeviations("de-instantiate", frame, beforeDelete);
  EchoPluginLog();
  if (!sink->Finish(&error)) return Fail(4, error);
  std::printf("rendered %d frame%s of %dx%d into %s\n", frame, frame == 1 ? "" : "s", width, height,
              sink->Description().c_str());
  std::fflush(stdout);
  for (const std::string& note : input->Notes()) std::fprintf(stderr, "kyxhost: %s\n", note.c_str());
  if (!stateClean) {
    std::fprintf(stderr, "kyxhost: the plugin did not leave the context as it found it\n");
    return 5;
  }
  return 0;
}

}  // namespace kyxhost
