/*
 * Runs a plugin in a window: LiveRun::Open checks the options, opens the input, loads the plugin,
 * resolves its parameters, opens the window and its context, and instantiates the plugin into a
 * framebuffer of the chosen size. Run then loops, each pass drawing one frame through the plugin
 * and showing it, turning keys into parameter steps, pauses and saves, and refreshing the title. A
 * scripted run takes its host times from LiveInput frame by frame, a live one from LiveClock. At
 * the end an optional screenshot is written, the instance is ended, and a StateChecker verdict
 * turns a dirty GL context into exit code 5.
 */
#include "tools/kyxhost/live/LiveCommand.h"

#include "ffgl/GlApi.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "tools/kyxhost/commands/FramePng.h"
#include "tools/kyxhost/commands/HostBeat.h"
#include "tools/kyxhost/commands/HostSession.h"
#include "tools/kyxhost/commands/Notes.h"
#include "tools/kyxhost/commands/ParameterArguments.h"
#include "tools/kyxhost/commands/PluginLogOutput.h"
#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"
#include "tools/kyxhost/live/LiveClock.h"
#include "tools/kyxhost/live/LiveInput.h"
#include "tools/kyxhost/live/LivePresenter.h"
#include "tools/kyxhost/live/LiveWindow.h"
#include "tools/kyxhost/live/ParameterStepper.h"

namespace kyxhost {
namespace {

// --check-state for a run that may last hours: the deviations of the first
// call that left the context dirty are printed, later ones only counted.
class StateChecker {
 public:
  explicit StateChecker(bool enabled) : enabled_(enabled) {}

  // Each call compares the context with `host`; after any deviation the context is reset to it, so
  // the next check sees only what the following call changed.
  void Check(const char* when, long frame, const HostGlState& host) {
    if (!enabled_) return;
    std::vector<std::string> deviations = CheckContextState(host);
    if (deviations.empty()) return;
    if (dirtyCalls_++ == 0)
      for (const std::string& d : deviations)
        std::fprintf(stderr, "kyxhost: state after %s (frame %ld): %s\n", when, frame, d.c_str());
    ResetContextState(host);
  }

  bool Clean() const { return dirtyCalls_ == 0; }
  long DirtyCalls() const { return dirtyCalls_; }

 private:
  bool enabled_;
  long dirtyCalls_ = 0;
};

// Frames per second of the window, counted over whole seconds.
class RateMeter {
 public:
  // True when a new figure is ready.
  bool Tick(double seconds) {
    // The first tick opens an interval and a tick at least a second later closes it: ticks at 0.0,
    // 0.5 and 1.0 give (3 - 1) / 1.0 = 2 fps, and the closing tick counts as the first frame of
    // the next interval.
    if (frames_++ == 0) since_ = seconds;
    if (seconds - since_ < 1.0) return false;
    rate_ = (frames_ - 1) / (seconds - since_);
    frames_ = 1;
    since_ = seconds;
    return true;
  }
  double Rate() const { return rate_; }

 private:
  long frames_ = 0;
  double since_ = 0.0;
  double rate_ = 0.0;
};

class LiveRun {
 public:
  // options_ is held by reference, so the options must outlive the run.
  explicit LiveRun(const LiveOptions& options) : options_(options), checker_(options.checkState) {}

  int Run();

 private:
  int Open();
  int DrawFrame(long frame);
  void HandleKeys(long frame);
  void SendChosenValue();
  void SaveFrame(long frame);
  void UpdateTitle();

  const LiveOptions& options_;
  int width_ = 0, height_ = 0;
  double fps_ = 60.0;  // the step of a scripted run
  std::string error_;
  // Declared first so it goes last: everything below needs its context.
  std::unique_ptr<LiveWindow> window_;
  std::unique_ptr<LiveInput> input_;
  // The plugin, the framebuffer and the instance, in the window's context.
  HostSession host_;
  PluginLibrary* plugin_ = nullptr;
  std::vector<ParameterSetting> settings_;
  std::unique_ptr<ParameterStepper> stepper_;
  HostFramebuffer* framebuffer_ = nullptr;
  LivePresenter presenter_;
  PluginInstance* instance_ = nullptr;
  std::unique_ptr<InputTexture> texture_;
  // Replaced in Open by a clock that starts at --time-start; its wall origin is fixed by the first
  // frame drawn.
  LiveClock clock_{0.0};
  StateChecker checker_;
  RateMeter rate_;
  std::vector<LiveKeyPress> keys_;
  bool inputEnded_ = false;  // a scripted run over a video ran past its end
  bool quit_ = false;
  std::string title_;
};

// Options are checked before anything is opened; then the input decides the size, and the window's
// context must be current before the presenter, framebuffer and instance are made. Returns 0 or
// the exit code of the first failure.
int LiveRun::Open() {
  // Written as !(fps > 0.0) so that a NaN fps fails too.
  if (!(options_.fps > 0.0) || !std::isfinite(options_.fps)) return Fail(2, "--fps must be a finite number > 0");
  if (options_.frames < 0) return Fail(2, "--frames must be >= 0 and --fps > 0");
  if (!std::isfinite(options_.timeStart)) return Fail(2, "--time-start must be a finite number of seconds");
  if (!std::isfinite(options_.bpm) || options_.bpm < 0.0) return Fail(2, "--bpm must be a finite number >= 0");
  input_ = LiveInput::Open(options_.input, &error_);
  if (!input_) return Fail(2, error_);
  // As in a render: a folder of pictures has no rate of its own.
  fps_ = input_->IsPictureSequence() && !options_.hasFps ? 30.0 : options_.fps;
  width_ = options_.width;
  height_ = options_.height;
  // Either dimension missing takes both from the input's natural size, or 640x360 when it has
  // none.
  if (width_ <= 0 || height_ <= 0) {
    width_ = input_->NaturalWidth() > 0 ? input_->NaturalWidth() : 640;
    height_ = input_->NaturalHeight() > 0 ? input_->NaturalHeight() : 360;
  }
  if (const int code = host_.Load(options_.plugin)) return code;
  plugin_ = &host_.Plugin();
  std::vector<std::string> notes;
  if (!ResolveParameterArguments(*plugin_, options_.parameters, &settings_, &error_, &notes)) return Fail(2, error_);
  PrintNotes(notes);
  // A scripted run opens the window without syncing to the display, so its frames are not held to
  // the display's rate.
  bool scripted = options_.frames > 0;
  window_ = LiveWindow::Open(width_, height_, "kyxhost live", !scripted, &error_);
  if (!window_) return Fail(2, error_);
  stepper_ = std::make_unique<ParameterStepper>(plugin_->Parameters());
  // The stepper starts at the command-line values that frame 0 sends, so what it shows agrees with
  // the plugin.
  for (const ParameterSetting& s : settings_) stepper_->SetValue(s.index, s.value);
  if (!presenter_.Build(&error_)) return Fail(2, error_);

  if (const int code = host_.MakeFramebuffer(width_, height_)) return code;
  framebuffer_ = &host_.Framebuffer();
  // The callback checks the context the plugin leaves after instantiating, reported as frame 0.
  const int made = host_.Instantiate([this](const HostGlState& before) { checker_.Check("instantiate", 0, before); });
  if (made) return made;
  instance_ = &host_.Instance();
  EchoPluginLog();
  clock_ = LiveClock(options_.timeStart);
  if (!scripted)
    std::printf("keys: up/down choose a parameter, left/right change it (Shift: coarse), r resets it, "
                "space pauses time, s saves the frame, Esc quits\n");
  std::fflush(stdout);
  return 0;
}

// One host frame, exactly as `kyxhost render` drives it, then shown.
int LiveRun::DrawFrame(long frame) {
  double seconds = 0.0;
  // Scripted: the input returns picture `frame` and its host time; kEnd sets inputEnded_ and
  // returns 0, so Run stops without an error and without counting that frame.
  if (options_.frames > 0) {
    InputSource::Status status =
        input_->Scripted(static_cast<int>(frame), options_.timeStart, fps_, width_, height_, &seconds, &error_);
    if (status == InputSource::Status::kError) return Fail(4, error_);
    if (status == InputSource::Status::kEnd) return inputEnded_ = true, 0;
  } else {
    // Live: the host time comes from the clock, and a paused clock lets a picture sequence stand.
    seconds = clock_.NextFrameTime(window_->Seconds());
    if (!input_->Live(seconds, clock_.Paused(), width_, height_, &error_)) return Fail(4, error_);
  }
  UploadPicture(texture_, input_->Picture());

  instance_->SetTime(seconds);
  instance_->SetBeatInfo(static_cast<float>(options_.bpm), BarPhase(seconds, options_.bpm));
  // Command-line parameter values go to the plugin only before the first frame; later changes come
  // from keys.
  if (frame == 0 && !ApplyParameterSettings(*instance_, settings_, &error_)) return Fail(2, error_);
  // Cleared to transparent black each frame so nothing of the previous frame stays under the
  // plugin's output.
  framebuffer_->Clear(0.0f, 0.0f, 0.0f, 0.0f);
  if (instance_->Process(*framebuffer_, *texture_) != ffgl::kSuccess)
    return Fail(4, "the plugin failed to process frame " + std::to_string(frame));
  // Checked right after Process, before the presenter touches the context.
  checker_.Check("process", frame, instance_->ExpectedHostState(*framebuffer_));
  EchoPluginLog();

  int drawableWidth = 0, drawableHeight = 0;
  // The drawable size is in pixels and can differ from the window size on scaled displays, so the
  // picture is fitted into it.
  window_->DrawableSize(&drawableWidth, &drawableHeight);
  // Back to the window's default framebuffer, since the presenter draws into whatever is bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  presenter_.Draw(framebuffer_->ColorTexture(), width_, height_, drawableWidth, drawableHeight);
  window_->SwapBuffers();
  return 0;
}

void LiveRun::SendChosenValue() {
  const ParameterInfo& p = stepper_->Chosen();
  // Called only after the stepper changed the value; a refusal is reported and nothing is reverted
  // here.
  if (instance_->SetParameter(p.index, stepper_->ChosenValue()) != ffgl::kSuccess)
    std::fprintf(stderr, "kyxhost: the plugin refused %s\n", stepper_->ChosenText().c_str());
}

void LiveRun::SaveFrame(long frame) {
  char name[40];
  // Frame 12 gives live_frame_000012.png; the framebuffer still holds the frame drawn in this
  // pass, as keys are handled after DrawFrame.
  std::snprintf(name, sizeof name, "live_frame_%06ld.png", frame);
  std::string path = (std::filesystem::path(options_.outDirectory) / name).string();
  if (SaveFramePng(*framebuffer_, path, &error_))
    std::printf("saved %s\n", path.c_str());
  else
    std::fprintf(stderr, "kyxhost: %s\n", error_.c_str());
  std::fflush(stdout);
}

void LiveRun::HandleKeys(long frame) {
  // keys_ is kept after this returns: Run reads whether it is empty to decide on a title update.
  keys_.clear();
  window_->PollKeys(&keys_);
  for (const LiveKeyPress& key : keys_) {
    switch (key.action) {
      case LiveAction::kChoosePrevious: stepper_->ChoosePrevious(); break;
      case LiveAction::kChooseNext: stepper_->ChooseNext(); break;
      // Step and Reset return true when the value changed, and only then is it sent.
      case LiveAction::kStepDown:
        if (stepper_->Step(-1, key.coarse)) SendChosenValue();
        break;
      case LiveAction::kStepUp:
        if (stepper_->Step(+1, key.coarse)) SendChosenValue();
        break;
      case LiveAction::kReset:
        if (stepper_->Reset()) SendChosenValue();
        break;
      case LiveAction::kTogglePause: clock_.TogglePause(window_->Seconds()); break;
      case LiveAction::kSaveFrame: SaveFrame(frame); break;
      case LiveAction::kQuit: quit_ = true; break;
    }
  }
}

void LiveRun::UpdateTitle() {
  char rate[48] = "";
  // The rate stays out of the title until the meter has its first figure; while paused, " |
  // paused" takes its place.
  if (rate_.Rate() > 0.0) std::snprintf(rate, sizeof rate, " | %.0f fps", rate_.Rate());
  // The position counts from 1: the third of five parameters reads (3/5).
  std::string title = "kyxhost live | " + plugin_->Identity().name + " | " +
                      (stepper_->Empty() ? std::string("no parameters")
                                         : stepper_->ChosenText() + " (" +
                                               std::to_string(stepper_->ChosenPosition() + 1) + "/" +
                                               std::to_string(stepper_->Count()) + ")") +
                      (clock_.Paused() ? " | paused" : rate);
  // SetTitle is skipped when nothing changed.
  if (title == title_) return;
  title_ = title;
  window_->SetTitle(title_);
}

int LiveRun::Run() {
  if (int code = Open(); code != 0) return code;
  long frame = 0;
  // The loop ends on Esc, on the window being closed, or after `frames` frames when scripted;
  // `frame` ends as the number of frames shown.
  for (; !quit_ && !window_->CloseRequested() && (options_.frames == 0 || frame < options_.frames); ++frame) {
    if (int code = DrawFrame(frame); code != 0) return code;
    // break skips ++frame, so the frame the video did not have is not counted.
    if (inputEnded_) break;
    // Ticked after the frame is shown, so the meter times shown frames.
    bool rateChanged = rate_.Tick(window_->Seconds());
    HandleKeys(frame);
    // The title is rebuilt on a new rate, after any key, and once on the first frame.
    if (rateChanged || !keys_.empty() || frame == 0) UpdateTitle();
  }
  // frame > 0 ensures the framebuffer holds a processed frame.
  if (!options_.screenshot.empty() && frame > 0) {
    if (!SaveFramePng(*framebuffer_, options_.screenshot, &error_)) return Fail(4, error_);
    std::printf("wrote %s\n", options_.screenshot.c_str());
  }
  // EndInstance fills beforeDelete, which is checked as the de-instantiate call.
  HostGlState beforeDelete;
  host_.EndInstance(&beforeDelete);
  instance_ = nullptr;
  checker_.Check("de-instantiate", frame, beforeDelete);
  EchoPluginLog();
  std::printf("showed %ld frame%s of %dx%d\n", frame, frame == 1 ? "" : "s", width_, height_);
  // A dirty context turns an otherwise finished run into exit code 5, after the summary line is
  // printed.
  if (!checker_.Clean()) {
    std::fprintf(stderr, "kyxhost: the plugin did not leave the context as it found it (%ld call%s)\n",
                 checker_.DirtyCalls(), checker_.DirtyCalls() == 1 ? "" : "s");
    return 5;
  }
  return 0;
}

}  // namespace

// LiveRun lives only for this call, so its members, the window last, are torn down before it
// returns.
int RunLiveCommand(const LiveOptions& options) { return LiveRun(options).Run(); }

// Empty: this build has the live window.
const char* LiveWindowNote() { return ""; }

}  // namespace kyxhost
