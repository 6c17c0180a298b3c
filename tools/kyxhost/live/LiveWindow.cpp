/*
 * Opens the GLFW window with an OpenGL 4.1 core context, loads GL entry points through GLEW and
 * turns key presses into LiveActions. Open sets the error callback, initialises GLFW, sizes the
 * window to the screen, creates it and makes its context current, then loads entry points and
 * registers a key callback that finds the LiveWindow through the window's user pointer. Presses
 * collect in pending_ while glfwPollEvents runs, and PollKeys hands them to the caller. The
 * destructor destroys the window and ends GLFW.
 */
#include "tools/kyxhost/live/LiveWindow.h"

#include <GL/glew.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

#include "tools/kyxhost/lib/GlVersion.h"

namespace kyxhost {
namespace {

// Holds the last GLFW error text, filled by the callback, so Open can put the reason into its
// messages.
std::string& LastGlfwError() {
  static std::string text;
  return text;
}

void RememberGlfwError(int code, const char* description) {
  LastGlfwError() = std::string(description ? description : "unknown") + " (GLFW error " + std::to_string(code) + ")";
}

// False for any key without an action, which OnKey then ignores.
bool ActionForKey(int key, LiveAction* action) {
  switch (key) {
    case GLFW_KEY_UP: *action = LiveAction::kChoosePrevious; return true;
    case GLFW_KEY_DOWN: *action = LiveAction::kChooseNext; return true;
    case GLFW_KEY_LEFT: *action = LiveAction::kStepDown; return true;
    case GLFW_KEY_RIGHT: *action = LiveAction::kStepUp; return true;
    case GLFW_KEY_R: *action = LiveAction::kReset; return true;
    case GLFW_KEY_SPACE: *action = LiveAction::kTogglePause; return true;
    case GLFW_KEY_S: *action = LiveAction::kSaveFrame; return true;
    case GLFW_KEY_ESCAPE: *action = LiveAction::kQuit; return true;
    default: return false;
  }
}

// GLEW loads through the window system's own loader here. Should GLFW have
// made an EGL context, GLEW still loads every core entry point and then
// answers "no GLX display" (4), which is as good.
bool LoadEntryPoints(std::string* error) {
  // Without glewExperimental GLEW skips entry points it looks up through the extension list, which
  // a core context no longer offers in the old way.
  glewExperimental = GL_TRUE;
  GLenum status = glewInit();
  // Drains GL errors raised while GLEW loaded, so later checks do not see them.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (status != GLEW_OK && status != GLEW_ERROR_NO_GLX_DISPLAY) {
    *error = "glewInit failed (" + std::to_string(status) + ")";
    return false;
  }
  return CurrentContextIsGl41("the window's context", error);
}

// A picture larger than the screen opens a window scaled down to fit, with
// the picture's aspect; the picture itself keeps its size.
void FitOnScreen(int* width, int* height) {
  // Without a primary monitor or its mode the size is left as asked.
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (!mode) return;
  // E.g. 3840x2160 on a 1920x1080 screen: scale min(1, 0.45, 0.45) = 0.45, a 1728x972 window; a
  // smaller picture keeps scale 1.
  double scale = std::min({1.0, 0.9 * mode->width / *width, 0.9 * mode->height / *height});
  *width = std::max(1, static_cast<int>(*width * scale));
  *height = std::max(1, static_cast<int>(*height * scale));
}

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::Open(int width, int height, const std::string& title, bool syncToDisplay,
                                             std::string* error) {
  // Set before glfwInit so that its own failure is reported too.
  glfwSetErrorCallback(RememberGlfwError);
  if (!glfwInit()) {
    *error = "cannot open a window: " + LastGlfwError() + "; is DISPLAY set? (without a display, try xvfb-run -a)";
    return nullptr;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  // Only the window is scaled; the presenter fits the unchanged picture into whatever drawable
  // results.
  FitOnScreen(&width, &height);
  GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (!window) {
    *error = "cannot open a " + std::to_string(width) + "x" + std::to_string(height) +
             " window with an OpenGL 4.1 core context: " + LastGlfwError();
    glfwTerminate();
    return nullptr;
  }
  glfwMakeContextCurrent(window);
  // Owned from here, so an entry-point failure below destroys the window and ends GLFW when `live`
  // goes out of scope.
  std::unique_ptr<LiveWindow> live(new LiveWindow(window));
  if (!LoadEntryPoints(error)) return nullptr;
  // 1 waits for the display's refresh on each swap; 0, for a scripted run, does not.
  glfwSwapInterval(syncToDisplay ? 1 : 0);
  // The user pointer lets the capture-free key callback find this LiveWindow.
  glfwSetWindowUserPointer(window, live.get());
  glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
    OnKey(w, key, scancode, action, mods);
  });
  return live;
}

LiveWindow::~LiveWindow() {
  glfwDestroyWindow(static_cast<GLFWwindow*>(window_));
  glfwTerminate();
}

void LiveWindow::OnKey(void* window, int key, int, int action, int mods) {
  // Releases are ignored.
  if (action != GLFW_PRESS && action != GLFW_REPEAT) return;
  auto* live = static_cast<LiveWindow*>(glfwGetWindowUserPointer(static_cast<GLFWwindow*>(window)));
  LiveKeyPress press;
  if (!live || !ActionForKey(key, &press.action)) return;
  // Holding a key repeats only what makes sense to repeat.
  if (action == GLFW_REPEAT && press.action != LiveAction::kStepDown && press.action != LiveAction::kStepUp &&
      press.action != LiveAction::kChooseNext && press.action != LiveAction::kChoosePrevious)
    return;
  press.coarse = (mods & GLFW_MOD_SHIFT) != 0;
  // Queued until PollKeys hands it over.
  live->pending_.push_back(press);
}

bool LiveWindow::CloseRequested() const { return glfwWindowShouldClose(static_cast<GLFWwindow*>(window_)) != 0; }

void LiveWindow::SetTitle(const std::string& title) { glfwSetWindowTitle(static_cast<GLFWwindow*>(window_), title.c_str()); }

void LiveWindow::DrawableSize(int* width, int* height) const {
  glfwGetFramebufferSize(static_cast<GLFWwindow*>(window_), width, height);
}

void LiveWindow::SwapBuffers() { glfwSwapBuffers(static_cast<GLFWwindow*>(window_)); }

// Events are processed here, which is when OnKey runs; the queue is appended to the caller's
// vector, not replacing its contents, and then emptied.
void LiveWindow::PollKeys(std::vector<LiveKeyPress>* presses) {
  glfwPollEvents();
  presses->insert(presses->end(), pending_.begin(), pending_.end());
  pending_.clear();
}

// Seconds since glfwInit, the monotonic clock LiveRun feeds to LiveClock.
double LiveWindow::Seconds() const { return glfwGetTime(); }

}  // namespace kyxhost
