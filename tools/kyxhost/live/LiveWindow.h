// The window of `kyxhost live`, with an OpenGL 4.1 core context of the window
// system (GLX on X11) made current on the calling thread and the GL entry
// points loaded. One per process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kyxhost/live/LiveKeys.h"

namespace kyxhost {

class LiveWindow {
 public:
  // A width x height window (scaled down to fit a smaller screen); with
  // `syncToDisplay` every swap waits for the display's refresh. Null with
  // *error set when there is no display or no 4.1 core context.
  static std::unique_ptr<LiveWindow> Open(int width, int height, const std::string& title, bool syncToDisplay,
                                          std::string* error);
  ~LiveWindow();  // closes the window and its context
  LiveWindow(const LiveWindow&) = delete;
  LiveWindow& operator=(const LiveWindow&) = delete;

  bool CloseRequested() const;
  void SetTitle(const std::string& title);
  // The drawable size in pixels (differs from the window size on HiDPI).
  void DrawableSize(int* width, int* height) const;
  void SwapBuffers();
  // Handles pending window events and appends the key presses (and repeats)
  // that map to an action.
  void PollKeys(std::vector<LiveKeyPress>* presses);
  // A monotonic clock, seconds.
  double Seconds() const;

 private:
  explicit LiveWindow(void* window) : window_(window) {}
  static void OnKey(void* window, int key, int scancode, int action, int mods);

  void* window_;
  std::vector<LiveKeyPress> pending_;
};

}  // namespace kyxhost
