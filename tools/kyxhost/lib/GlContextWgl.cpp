/*
 * Makes an OpenGL 4.1 core context on Windows through WGL, with no visible window. Create builds a
 * hidden window with an RGBA pixel format and briefly uses a legacy context to fetch
 * wglCreateContextAttribsARB. It then makes the core context, optionally sharing objects with
 * another context, and makes it current. After that it loads the GL entry points once per process
 * and checks the version. GlContextHandles holds the window, device context and GL context; the
 * GlContext owns it and releases it on destruction, and every failure path in Create releases it
 * too.
 */
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/GlVersion.h"

#include <GL/glew.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace kyxhost {

// Null members mean "not made yet", which lets Release run on a partly built set.
struct GlContextHandles {
  HWND window;
  HDC device;
  HGLRC context;
};

namespace {

constexpr int kContextMajorVersion = 0x2091;  // WGL_CONTEXT_MAJOR_VERSION_ARB
constexpr int kContextMinorVersion = 0x2092;  // WGL_CONTEXT_MINOR_VERSION_ARB
constexpr int kContextProfileMask = 0x9126;   // WGL_CONTEXT_PROFILE_MASK_ARB
constexpr int kContextCoreProfileBit = 0x1;   // WGL_CONTEXT_CORE_PROFILE_BIT_ARB
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

const wchar_t kWindowClass[] = L"KyxhostHiddenGlWindow";

// Registration happens on the first call only, and its outcome is cached, so a failed registration
// makes every later call fail without retrying. CS_OWNDC gives each window a private device
// context, which keeps the pixel format set on it.
bool RegisterWindowClassOnce() {
  static const bool registered = [] {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassW(&windowClass) != 0;
  }();
  return registered;
}

// A window that is never shown, with an RGBA pixel format on its device
// context: WGL needs a device context to make a context current.
bool MakeHiddenWindow(GlContextHandles* handles, std::string* error) {
  if (!RegisterWindowClassOnce()) {
    *error = "cannot register the window class of the hidden GL window";
    return false;
  }
  handles->window = CreateWindowExW(0, kWindowClass, L"kyxhost", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!handles->window) {
    *error = "cannot make the hidden GL window (is there an X display under wine?)";
    return false;
  }
  handles->device = GetDC(handles->window);
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cAlphaBits = 8;
  format.cDepthBits = 24;
  format.iLayerType = PFD_MAIN_PLANE;
  // A null device context leaves chosen at 0, which leads to the error below.
  const int chosen = handles->device ? ChoosePixelFormat(handles->device, &format) : 0;
  if (!chosen || !SetPixelFormat(handles->device, chosen, &format)) {
    *error = "no OpenGL pixel format for the hidden window";
    return false;
  }
  return true;
}

// wglCreateContextAttribsARB is reached only through a current context; a
// legacy context is made for that once and thrown away.
CreateContextAttribs ContextAttribsEntryPoint(HDC device) {
  static CreateContextAttribs entry = nullptr;
  static bool looked = false;
  if (looked) return entry;
  // Set before any work, so if the legacy context cannot be made, the null entry is cached and
  // every later Create fails the same way.
  looked = true;
  HGLRC legacy = wglCreateContext(device);
  if (!legacy) return nullptr;
  if (wglMakeCurrent(device, legacy)) {
    entry = reinterpret_cast<CreateContextAttribs>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  }
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(legacy);
  return entry;
}

bool LoadEntryPointsOnce(std::string* error) {
  static int result = -1;
  // -1 means not tried yet, and 1 or 0 caches the outcome. GLEW's entry points are process-wide,
  // so loading them once serves every context made afterwards.
  if (result < 0) {
    glewExperimental = GL_TRUE;
    result = glewInit() == GLEW_OK ? 1 : 0;
    // Errors that glewInit leaves on the context are drained so that the plugin's first glGetError
    // does not report them.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  if (result == 0 && error) *error = "glewInit failed to load the GL entry points";
  return result == 1;
}

void Release(const GlContextHandles& handles) {
  if (handles.context) {
    // A context that is current on this thread is made non-current before it is deleted.
    if (wglGetCurrentContext() == handles.context) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(handles.context);
  }
  if (handles.device) ReleaseDC(handles.window, handles.device);
  if (handles.window) DestroyWindow(handles.window);
}

}  // namespace

std::unique_ptr<GlContext> GlContext::Create(std::string* error, GlContext* shareWith) {
  std::string scratch;
  if (!error) error = &scratch;
  auto handles = std::make_unique<GlContextHandles>(GlContextHandles{nullptr, nullptr, nullptr});
  if (!MakeHiddenWindow(handles.get(), error)) {
    Release(*handles);
    return nullptr;
  }
  CreateContextAttribs createContext = ContextAttribsEntryPoint(handles->device);
  if (!createContext) {
    *error = "the OpenGL driver offers no wglCreateContextAttribsARB";
    Release(*handles);
    return nullptr;
  }
  // Asks for OpenGL 4.1 core; the key/value list ends with 0.
  const int attributes[] = {kContextMajorVersion, 4, kContextMinorVersion, 1,
                            kContextProfileMask, kContextCoreProfileBit, 0};
  // A shared context sees the other's textures, buffers and programs.
  HGLRC share = shareWith ? static_cast<HGLRC>(shareWith->NativeHandle()) : nullptr;
  handles->context = createContext(handles->device, share, attributes);
  if (!handles->context) {
    *error = "wglCreateContextAttribsARB could not make an OpenGL 4.1 core context (error " +
             std::to_string(GetLastError()) + ")";
    Release(*handles);
    return nullptr;
  }
  if (!wglMakeCurrent(handles->device, handles->context)) {
    *error = "wglMakeCurrent failed for the new context";
    Release(*handles);
    return nullptr;
  }
  // Wrapped before the checks below, so returning nullptr when they fail destroys it and releases
  // the window, device context and GL context.
  std::unique_ptr<GlContext> result(new GlContext(std::move(handles)));
  // glewInit needs a current context, so it runs only after wglMakeCurrent has succeeded.
  if (!LoadEntryPointsOnce(error) || !CurrentContextIsGl41("the context", error)) return nullptr;
  return result;
}

GlContext::GlContext(std::unique_ptr<GlContextHandles> handles) : handles_(std::move(handles)) {}

GlContext::~GlContext() { Release(*handles_); }

// The result of wglMakeCurrent is not checked.
void GlContext::MakeCurrent() { wglMakeCurrent(handles_->device, handles_->context); }

void* GlContext::NativeHandle() const { return handles_->context; }

}  // namespace kyxhost
