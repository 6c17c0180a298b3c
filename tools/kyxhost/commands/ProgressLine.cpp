/*
 * Draws one line on standard error, only when it is a terminal, and overwrites it in place. Update
 * redraws at most every 250 ms, and Finish blanks it.
 */
#include "tools/kyxhost/commands/ProgressLine.h"

#include <cstdio>

#include "tools/kyxhost/commands/Terminal.h"

namespace kyxhost {

ProgressLine::ProgressLine() : enabled_(StandardErrorIsTerminal()), start_(Clock::now()), lastDrawn_(start_) {}

void ProgressLine::Update(int framesDone, int total) {
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  bool last = total >= 0 && framesDone >= total;
  // The first draw and the last frame are never skipped.
  if (drawn_ && !last && now - lastDrawn_ < std::chrono::milliseconds(250)) return;
  lastDrawn_ = now;
  drawn_ = true;
  double seconds = std::chrono::duration<double>(now - start_).count();
  double fps = seconds > 0.0 ? framesDone / seconds : 0.0;
  char line[96];
  if (total >= 0 && fps > 0.0) {
    // Rounded seconds: 100 frames left at 40 fps gives 2.5 + 0.5, so 3, shown as 0:03.
    int left = static_cast<int>((total - framesDone) / fps + 0.5);
    std::snprintf(line, sizeof line, "frame %d/%d, %.1f fps, %d:%02d left", framesDone, total, fps, left / 60,
                  left % 60);
  } else {
    std::snprintf(line, sizeof line, "frame %d, %.1f fps", framesDone, fps);
  }
  // Padding to 60 columns covers any longer earlier text.
  std::fprintf(stderr, "\r%-60s", line);
  std::fflush(stderr);
}

void ProgressLine::Finish() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r%-60s\r", "");
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace kyxhost
