// kyxhost: a headless FFGL 2 host for Linux, Windows and macOS (video and the
// live window: Linux only).
//   kyxhost info PLUGIN [--instance]
//   kyxhost render PLUGIN [--size WxH] [--frames N] [--fps F] [--input FILE|DIR|camera[:DEVICE]|performer]
//                         [--param Name=Value]... [--out DIR|FILE.mov|.mp4|.mkv] [--codec C] [--flatten]
//                         [--time-start S] [--bpm B] [--downbeat S] [--check-state]
//   kyxhost bench PLUGIN --size WxH [--frames N] [--warmup W] [--param Name=Value]... [--pass-times]
//                        [--pass-detail]
//   kyxhost bench PLUGIN --input VIDEO [--codec C] [--frames N] [--warmup W] [--rounds R] [--param Name=Value]...
//   kyxhost live PLUGIN [--size WxH] [--input FILE|DIR|camera[:DEVICE]|performer] [--param Name=Value]... [--check-state]
//                       [--frames N --screenshot FILE] [--fps F] [--time-start S] [--bpm B] [--out DIR]
//   kyxhost bench PLUGIN --size WxH --soak N [--seed S]
#include <CLI/CLI.hpp>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/kyxhost/commands/BenchCommand.h"
#include "tools/kyxhost/commands/ClipBench.h"
#include "tools/kyxhost/commands/InfoCommand.h"
#include "tools/kyxhost/commands/RenderCommand.h"
#include "tools/kyxhost/lib/ClipFormats.h"
#include "tools/kyxhost/lib/CommandLine.h"
#include "tools/kyxhost/lib/Interruptions.h"
#include "tools/kyxhost/live/LiveCommand.h"
#include "tools/kyxhost/media/MediaIo.h"
#include "tools/kyxhost/commands/SoakCommand.h"

namespace {

// The largest side kyxhost draws at.
constexpr int kLargestSide = 16384;

// "1920x1080" -> 1920, 1080, any size; false when the text is no size.
bool ReadSize(const std::string& text, long* width, long* height) {
  // The trailing %c catches anything after the height. "1280x720" scans 3 items and passes, while
  // "1280x720p" scans 4 and is refused. There is no upper limit here, so SizeValidator can report
  // which rule failed.
  long w = 0, h = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%ld%c%ld%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 || h <= 0)
    return false;
  *width = w;
  *height = h;
  return true;
}

bool ParseSize(const std::string& text, int* width, int* height) {
  long w = 0, h = 0;
  // The limit is checked on the long values before they are narrowed to int, so an oversized side
  // cannot wrap.
  if (!ReadSize(text, &w, &h) || w > kLargestSide || h > kLargestSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// Returns an empty string to accept, as CLI11 validators do; otherwise it returns the message the
// user sees.
std::string SizeValidator(const std::string& text) {
  long w = 0, h = 0;
  if (!ReadSize(text, &w, &h)) return "expected WIDTHxHEIGHT, e.g. 1280x720, got " + text;
  if (w > kLargestSide || h > kLargestSide)
    return "each side must be at most " + std::to_string(kLargestSide) + " pixels, got " + text;
  return "";
}

// A count of frames: a whole number from 0 up (0 is refused by the command,
// with its reason).
std::string FramesValidator(const std::string& text) {
  // strtol must consume the whole text. An end at the start means there were no digits, and a
  // leftover character means trailing text such as "10f".
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return "expected a whole number of frames, got " + text;
  // 0 is allowed here so each command can refuse it with its own reason.
  if (value < 0 || value > INT_MAX) return "must be a number of frames from 1 to " + std::to_string(INT_MAX) + ", got " + text;
  return "";
}

// What the beat info is for, in every command's help.
constexpr const char* kBpmHelp =
    "Tempo sent with every frame as the host's beat info (with the bar phase), for plugins whose effect follows "
    "the beat; a plugin that reads no beat ignores it";

}  // namespace

int main(int nativeArgc, char** nativeArgv) {
  kyxhost::IgnoreBrokenPipes();
  // Paths and parameter labels arrive as UTF-8 on every platform.
  std::vector<std::string> arguments = kyxhost::Utf8Arguments(nativeArgc, nativeArgv);
  // CLI11 parses a char* array, so the array points into the UTF-8 strings of `arguments`. That
  // vector must outlive the parse and must not grow afterwards, because growing it would move the
  // strings and leave these pointers dangling.
  std::vector<char*> argumentPointers;
  for (std::string& argument : arguments) argumentPointers.push_back(argument.data());
  int argc = static_cast<int>(argumentPointers.size());
  char** argv = argumentPointers.data();

  CLI::App app{"kyxhost: a headless FFGL 2 host (OpenGL 4.1 core, drawing off-screen)"};
  // Exactly one subcommand is required, which the dispatch after parsing relies on.
  app.require_subcommand(1);
  std::string limits;
  // The platform notes are joined with newlines into the help footer. An empty note is skipped,
  // and when both are empty no footer is set.
  for (const char* note : {kyxhost::VideoSupportNote(), kyxhost::LiveWindowNote()}) {
    if (*note) limits += std::string(limits.empty() ? "" : "\n") + note;
  }
  if (!limits.empty()) app.footer(limits);

  kyxhost::InfoOptions info;
  CLI::App* infoCommand = app.add_subcommand("info", "Print a plugin's identity, capabilities and parameter table");
  infoCommand->add_option("plugin", info.plugin, "The plugin library (.so, .dll, .bundle)")->required();
  infoCommand->add_flag("--instance", info.throughInstance,
                        "Read the parameter table through a 64x64 instance (the output must not change)");

  kyxhost::RenderOptions render;
  std::string renderSize;
  CLI::App* renderCommand = app.add_subcommand(
      "render", "Render frames through a plugin into a clip or PNG files (straight alpha), like a host would");
  renderCommand->add_option("plugin", render.plugin, "The plugin library (.so, .dll, .bundle)")->required();
  // The size is kept as text, already checked by SizeValidator, and converted into width and
  // height only after parsing.
  renderCommand->add_option("--size", renderSize, "Output size WxH (default: the input's size, 640x360 for the performer)")
      ->check(SizeValidator);
  renderCommand
      ->add_option("--frames", render.frames,
                   "Number of frames (default: a video's or a folder's whole length, else 60)")
      ->check(CLI::Validator(FramesValidator, "N"));
  // The Option pointer is kept so that count() can tell a given --fps from the captured default;
  // it feeds render.hasFps.
  CLI::Option* renderFps =
      renderCommand
          ->add_option("--fps", render.fps,
                       "Frames per second of the host clock and the clip (videos and cameras keep their own; a "
                       "folder of PNG frames plays at 30 unless given)")
          ->capture_default_str();
  renderCommand->add_option("--input", render.input,
                            "A video file, a PNG file, a directory of PNG files (a sequence in natural name order, "
                            "looped if --frames asks for more), "
                            "camera[:DEVICE] (default /dev/video0) or \"performer\" (the default)");
  // Each --param takes one value, and TakeAll gathers every repetition in order rather than
  // keeping only the last.
  renderCommand->add_option("--param", render.parameters,
                            "Name=Value (name or display name; value a number, or an option label), or "
                            "Name=V0@T0,V1@T1,... to move between values at media times in seconds")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  renderCommand->add_option("--out", render.out, "A clip FILE.mov, .mp4 or .mkv, one frame FILE.png, or a directory of PNG frames")
      ->capture_default_str();
  // The codec help is built at run time from the codec lists of the clip formats.
  const std::string codecHelp = "Clip codec: " + kyxhost::ClipCodecNames() + " (with alpha: " +
                                kyxhost::ClipCodecNames(true) + "); by default " + kyxhost::ClipDefaultCodecs();
  renderCommand->add_option("--codec", render.codec, codecHelp);
  renderCommand->add_flag("--flatten", render.flatten,
                          "Allow a codec without alpha: lay a transparent picture over black");
  renderCommand->add_option("--time-start", render.timeStart, "Host time of the first frame, seconds")
      ->capture_default_str();
  renderCommand->add_option("--bpm", render.bpm, kBpmHelp)
      ->capture_default_str();
  // The pointer is kept because a downbeat at 0 must differ from no downbeat; its count sets
  // hasDownbeat.
  CLI::Option* downbeatOption =
      renderCommand
          ->add_option("--downbeat", render.downbeat,
                       "Media time of a downbeat, seconds: the bars of the beat info follow the media time from there");
  renderCommand->add_flag("--check-state", render.checkState,
                          "Check the GL context state after every plugin call; exit 5 if it was not restored");

  kyxhost::BenchOptions bench;
  std::string benchSize;
  CLI::App* benchCommand = app.add_subcommand(
      "bench", "Time a plugin over the built-in performer against a plain texture copy of the same size, or over "
               "a video against the whole path into a clip");
  benchCommand->add_option("plugin", bench.plugin, "The plugin library (.so, .dll, .bundle)")->required();
  // The pointer is kept because --size is required only without --input, a rule that is checked
  // after parsing.
  CLI::Option* benchSizeOption = benchCommand->add_option("--size", benchSize, "Output size WxH")->check(SizeValidator);
  CLI::Option* benchInput = benchCommand->add_option(
      "--input", bench.input, "A video: time decoding, effect and encoding against the effect alone");
  // needs(benchInput) makes CLI11 refuse --codec when --input is absent.
  benchCommand->add_option("--codec", bench.codec,
                           "Clip codec of the --input run, into a .mov (default " +
                               kyxhost::ClipBenchCodec("") + ")")
      ->needs(benchInput);
  benchCommand->add_option("--frames", bench.frames, "Timed frames")->capture_default_str();
  benchCommand->add_option("--warmup", bench.warmup, "Untimed frames first")->capture_default_str();
  benchCommand->add_option("--rounds", bench.rounds,
                           "With --input or --versus: the timed frames of each side are split into this many "
                           "alternating rounds")
      ->capture_default_str();
  benchCommand->add_option("--versus", bench.versus,
                           "Name=Value: time the effect with this setting against the effect as set, in alternating "
                           "rounds of one run (repeatable: all of them together)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  benchCommand->add_option("--param", bench.parameters, "Name=Value")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  benchCommand->add_option("--bpm", bench.bpm, kBpmHelp)
      ->capture_default_str();
  benchCommand->add_flag("--pass-times", bench.passTimes,
                         "Set FX_PASS_TIMES and report the plugin's last \"passes ms:\" line");
  benchCommand->add_flag("--pass-detail", bench.passDetail,
                         "As --pass-times, and set FX_PASS_DETAIL and report one line per pass");

  kyxhost::LiveOptions live;
  std::string liveSize;
  CLI::App* liveCommand = app.add_subcommand(
      "live", "Show a plugin live in a window over a checkerboard, host time running; keys: up/down choose a "
              "parameter, left/right change it (Shift: coarse), r resets it, space pauses time, s saves the frame, "
              "Esc quits");
  liveCommand->add_option("plugin", live.plugin, "The plugin library (.so)")->required();
  liveCommand->add_option("--size", liveSize, "Output size WxH (default: the input's size, 640x360 for the performer)")
      ->check(SizeValidator);
  liveCommand->add_option("--input", live.input, "As for render (default: the built-in performer)");
  liveCommand->add_option("--param", live.parameters, "Name=Value, sent before the first frame")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // The pointer is kept so that an explicit --frames 0 can be refused while an absent --frames
  // means an open-ended run.
  CLI::Option* liveFrames =
      liveCommand
          ->add_option("--frames", live.frames, "Scripted run: show this many frames on render's host times, then quit")
          ->check(CLI::Validator(FramesValidator, "N"));
  CLI::Option* liveFps =
      liveCommand
          ->add_option("--fps", live.fps,
                       "The host-time step of a scripted run, frames per second (a video keeps its own times; a "
                       "folder of PNG frames steps at 30 unless given)")
          ->capture_default_str();
  liveCommand->add_option("--screenshot", live.screenshot, "Write the last frame's output here (PNG) at the end");
  liveCommand->add_option("--time-start", live.timeStart, "Host time of the first frame, seconds")
      ->capture_default_str();
  liveCommand->add_option("--bpm", live.bpm, kBpmHelp)
      ->capture_default_str();
  liveCommand->add_option("--out", live.outDirectory, "Where the s key saves frames")->capture_default_str();
  liveCommand->add_flag("--check-state", live.checkState,
                        "Check the GL context state after every plugin call; exit 5 if it was not restored");
  kyxhost::SoakOptions soak;
  // The soak options hang on the bench command. After parsing, a --soak above 0 turns the bench
  // run into a soak run.
  benchCommand->add_option("--soak", soak.frames,
                           "Instead of timing: N frames with every parameter moved at random each frame; reports "
                           "non-finite output pixels, live GL objects and resident memory");
  benchCommand->add_option("--seed", soak.seed, "Seed of the random parameter moves of --soak")->capture_default_str();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the message (or the help, which exits 0); every
    // refusal of the command line exits 2, whatever CLI11's own code.
    return app.exit(e) == 0 ? 0 : 2;
  }
  // CLI11 has no "required unless --input" rule, so it is checked here with the same exit code 2
  // as other refusals of the command line.
  if (benchCommand->parsed() && benchSizeOption->count() == 0 && bench.input.empty()) {
    std::fprintf(stderr, "--size is required (unless --input names a video)\n");
    return 2;
  }

  // Only one subcommand can be parsed, so these checks select it. Bench is what remains at the
  // end.
  if (infoCommand->parsed()) return kyxhost::RunInfoCommand(info);
  if (renderCommand->parsed()) {
    // The result of ParseSize is ignored because SizeValidator has already accepted the text under
    // the same limits. An absent --size leaves the defaults in place.
    if (!renderSize.empty()) ParseSize(renderSize, &render.width, &render.height);
    render.hasDownbeat = downbeatOption->count() > 0;
    render.hasFps = renderFps->count() > 0;
    return kyxhost::RunRenderCommand(render);
  }
  if (liveCommand->parsed()) {
    // FramesValidator lets 0 through, so live refuses an explicit zero here.
    if (liveFrames->count() > 0 && live.frames <= 0) {
      std::fprintf(stderr, "kyxhost: --frames must be at least 1 (without it, live runs until Esc)\n");
      return 2;
    }
    live.hasFps = liveFps->count() > 0;
    if (!liveSize.empty()) ParseSize(liveSize, &live.width, &live.height);
    return kyxhost::RunLiveCommand(live);
  }
  // Only bench reaches this point; the bench size is converted before the soak or bench choice.
  if (!benchSize.empty()) ParseSize(benchSize, &bench.width, &bench.height);
  // A soak run borrows the plugin and the size from the bench options.
  if (soak.frames > 0) {
    soak.plugin = bench.plugin;
    soak.width = bench.width;
    soak.height = bench.height;
    return kyxhost::RunSoakCommand(soak);
  }
  return kyxhost::RunBenchCommand(bench);
}
