/*
 * Runs a plugin over frames from an input and hands each output to a sink. It checks the options,
 * opens the input, settles the size, rate, frame limit and total, opens the sink, loads the plugin
 * with its parameter ramps, and makes the framebuffer and instance. Each frame, the input picture
 * is uploaded, and the time, beat and parameters are sent. The framebuffer is cleared and
 * processed, and the result is read back and written. An interruption drops the sink. Otherwise
 * the instance is ended, the sink finished, and a summary, the input's notes and an opaque-input
 * note are printed.
 */
#include "tools/kyxhost/commands/RenderCommand.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

#include "tools/kyxhost/commands/HostBeat.h"
#include "tools/kyxhost/commands/HostSession.h"
#include "tools/kyxhost/commands/Notes.h"
#include "tools/kyxhost/commands/OpenFrameSink.h"
#include "tools/kyxhost/commands/OpaqueInputNote.h"
#include "tools/kyxhost/commands/OpenInputSource.h"
#include "tools/kyxhost/commands/OutputRefusals.h"
#include "tools/kyxhost/commands/ParameterArguments.h"
#include "tools/kyxhost/commands/PluginLogOutput.h"
#include "tools/kyxhost/commands/ProgressLine.h"
#include "tools/kyxhost/commands/StandardOutput.h"
#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/Interruptions.h"
#include "tools/kyxhost/lib/ParameterTimeline.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {
namespace {

// Each deviation is printed, then the context is reset so later calls are judged from a known
// state. Returns true when there were none.
bool ReportDeviations(const char* when, int frame, const HostGlState& host) {
  std::vector<std::string> deviations = CheckContextState(host);
  for (const std::string& d : deviations) std::fprintf(stderr, "kyxhost: state after %s (frame %d): %s\n", when, frame, d.c_str());
  if (!deviations.empty()) ResetContextState(host);
  return deviations.empty();
}

// Pictures from a folder have no rate of their own.
constexpr double kSequenceFps = 30.0;
// An input with alpha is taken for opaque when this many first frames are.
constexpr int kOpaqueJudgedFrames = 10;

std::string SequenceRateNote(const std::string& folder, int frames) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", kSequenceFps);
  return "the " + std::to_string(frames) + " PNG frame" + (frames == 1 ? "" : "s") + " of " + folder +
         (frames == 1 ? " plays at " : " play at ") + rate + " fps (--fps sets another rate)";
}

// A --size of another shape than the picture's stretches it; a size within
// a pixel of the picture's shape does not count.
std::string StretchNote(Rational shown, int width, int height) {
  if (!shown.Valid()) return "";
  const double across = static_cast<double>(height) * shown.num / shown.den;
  const double down = static_cast<double>(width) * shown.den / shown.num;
  if (std::fabs(across - width) <= 1.0 || std::fabs(down - height) <= 1.0) return "";
  char shape[32];
  const int common = std::gcd(shown.num, shown.den);
  // The reduced ratio when both terms stay under 1000, otherwise a decimal ratio to 1.
  if (shown.num / common < 1000 && shown.den / common < 1000)
    std::snprintf(shape, sizeof shape, "%d:%d", shown.num / common, shown.den / common);
  else
    std::snprintf(shape, sizeof shape, "%.4g:1", static_cast<double>(shown.num) / shown.den);
  return "--size " + std::to_string(width) + "x" + std::to_string(height) + " stretches the input, shaped " + shape +
         ", to another shape; a size of that shape keeps its proportions";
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
  // Written as !(fps > 0) so NaN is refused too.
  if (!(options.fps > 0.0) || !std::isfinite(options.fps)) return Fail(2, "--fps must be a finite number > 0");
  // -1 means unset; 0 and any other negative value are refused.
  if (options.frames == 0 || options.frames < -1) return Fail(2, "--frames must be at least 1 and --fps > 0");
  if (!std::isfinite(options.timeStart)) return Fail(2, "--time-start must be a finite number of seconds");
  if (!std::isfinite(options.bpm) || options.bpm < 0.0) return Fail(2, "--bpm must be a finite number >= 0");
  if (options.hasDownbeat && !std::isfinite(options.downbeat))
    return Fail(2, "--downbeat must be a finite number of seconds");
  int width = options.width, height = options.height;
  InputOptions prepare;
  // Square pixels are asked for only when the size comes from the input.
  prepare.squarePixels = width <= 0 || height <= 0;  // a given --size stretches the picture anyway
  std::unique_ptr<InputSource> input = OpenInputSource(options.input, &error, prepare);
  if (!input) return Fail(2, error);
  std::vector<std::string> notes;
  if (width <= 0 || height <= 0) {
    width = input->NaturalWidth() > 0 ? input->NaturalWidth() : 640;
    height = input->NaturalHeight() > 0 ? input->NaturalHeight() : 360;
  } else if (const std::string stretched = StretchNote(input->ShownAspect(), width, height); !stretched.empty()) {
    notes.push_back(stretched);
  }
  // A video runs to its end and a folder of pictures through its frames,
  // unless --frames says otherwise.
  const bool hasLength = input->FrameCount() >= 0;
  const bool sequence = input->IsPictureSequence();
  const double fps = sequence && !options.hasFps ? kSequenceFps : options.fps;
  if (sequence && !options.hasFps) notes.push_back(SequenceRateNote(options.input, input->FrameCount()));
  // An explicit --frames wins. Otherwise a folder stops at its frame count, a video of known
  // length runs until the input ends, and any other input gets 60.
  const int limit = options.frames >= 0 ? options.frames : sequence ? input->FrameCount() : hasLength ? INT_MAX : 60;
  // For progress and the sink; -1 when unknown. A 300-frame video gives limit INT_MAX and total
  // 300.
  const int total = options.frames >= 0 ? options.frames : hasLength && input->FrameCount() > 0 ? input->FrameCount() : -1;

  // Checked before the sink is opened, since opening it may create folders.
  const std::string refusal = RefuseOutput(options.input, options.out);
  if (!refusal.empty()) return Fail(2, refusal);

  OutputRequest request;
  request.path = options.out;
  request.codec = options.codec;
  request.flatten = options.flatten;
  request.width = width;
  request.height = height;
  request.fps = fps;
  // The sink gets the total, else a bounded limit, else -1.
  request.frames = total >= 0 ? total : limit != INT_MAX ? limit : -1;
  std::unique_ptr<FrameSink> sink = OpenFrameSink(request, *input, &error, &notes);
  if (!sink) return Fail(2, error);
  PrintNotes(notes);

  HostSession host;
  if (const int code = host.MakeContext()) return code;
  // The plugin reads the switch while it is loaded: its animation then
  // follows the media time, so that a bake does not depend on the machine's speed.
  if (const int code = host.Load(options.plugin, {{"FX_DEMO_CLOCK", "1"}})) return code;
  PluginLibrary& plugin = host.Plugin();
  std::vector<ParameterRamp> ramps;
  notes.clear();
  if (!ResolveParameterRamps(plugin, options.parameters, &ramps, &error, &notes)) return Fail(2, error);
  PrintNotes(notes);
  ParameterTimeline parameters(std::move(ramps));

  bool stateClean = true;
  if (const int code = host.MakeFramebuffer(width, height)) return code;
  HostFramebuffer& framebuffer = host.Framebuffer();
  // The state passed to the callback is checked only with checkState; a deviation later turns the
  // exit code into 5.
  const int made = host.Instantiate([&](const HostGlState& before) {
    if (options.checkState) stateClean &= ReportDeviations("instantiate", 0, before);
  });
  if (made) return made;
  PluginInstance* instance = &host.Instance();
  EchoPluginLog();

  // A progress line on a terminal; PNG frames are named on standard output
  // once they are in place.
  ProgressLine progress;
  // The progress line is blanked first so the error does not land on it.
  auto failFrame = [&](int code, const std::string& message) {
    progress.Finish();
    return Fail(code, message);
  };
  std::unique_ptr<InputTexture> texture;
  Image picture, output;
  int frame = 0;
  // Whether the input shows any transparency in the frames judged.
  bool inputOpaque = !input->HasAlpha();
  std::vector<float> firstValues;
  for (; frame < limit && !InterruptionExitStatus(); ++frame) {
    // Nominal media time; Next receives its address and may replace it, and the replaced value is
    // what the later steps use.
    double fromStart = frame / fps;
    InputSource::Status status =
        input->Next(frame, options.timeStart + fromStart, width, height, &picture, &fromStart, &error);
    // An early end leaves frame as the number of frames done.
    if (status == InputSource::Status::kEnd) break;
    if (status == InputSource::Status::kError) return failFrame(4, error);
    const double seconds = options.timeStart + fromStart;
    UploadPicture(texture, picture);

    instance->SetTime(seconds);
    // With a downbeat, bars count from it on media time; otherwise from host time.
    const double beatSeconds = options.hasDownbeat ? fromStart - options.downbeat : seconds;
    instance->SetBeatInfo(static_cast<float>(options.bpm), BarPhase(beatSeconds, options.bpm));
    if (!parameters.Send(*instance, fromStart, &error)) return failFrame(2, error);
    // The first picture decides, and the parameter values are captured once in plugin.Parameters()
    // order.
    if (frame == 0) {
      inputOpaque = inputOpaque || FullyOpaque(picture);
      for (const ParameterInfo& p : plugin.Parameters()) firstValues.push_back(instance->GetParameter(p.index));
    } else if (inputOpaque && frame < kOpaqueJudgedFrames && input->HasAlpha()) {
      inputOpaque = FullyOpaque(picture);
    }
    // Cleared to transparent black so nothing of the previous frame remains.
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
  HostGlState beforeDelete;
  // The state before deletion is filled here and checked just below.
  host.EndInstance(&beforeDelete);
  instance = nullptr;
  if (options.checkState) stateClean &= ReportDeviations("de-instantiate", frame, beforeDelete);
  EchoPluginLog();
  if (!sink->Finish(&error)) return Fail(4, error);
  std::printf("rendered %d frame%s of %dx%d into %s\n", frame, frame == 1 ? "" : "s", width, height,
              sink->Description().c_str());
  // Output lost on standard output fails the run with 4, after the work is done.
  if (!FlushStandardOutput()) return 4;
  for (const std::string& note : input->Notes()) std::fprintf(stderr, "kyxhost: %s\n", note.c_str());
  if (inputOpaque && frame > 0) {
    const std::vector<ParameterInfo>& table = plugin.Parameters();
    // firstValues shares positions with table, so the lookup goes by position; an index not found
    // reads as 0.
    const std::string note = OpaqueInputNote(table, [&](std::uint32_t index) {
      for (std::size_t i = 0; i < table.size() && i < firstValues.size(); ++i)
        if (table[i].index == index) return firstValues[i];
      return 0.0f;
    });
    if (!note.empty()) PrintNotes({note});
  }
  // The frames are already written, but the run still exits with 5.
  if (!stateClean) {
    std::fprintf(stderr, "kyxhost: the plugin did not leave the context as it found it\n");
    return 5;
  }
  return 0;
}

}  // namespace kyxhost
