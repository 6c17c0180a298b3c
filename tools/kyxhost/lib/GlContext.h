// An OpenGL 4.1 core context for a headless host. Everything kyxhost draws
// goes into its own framebuffer objects, so the context's default framebuffer
// is never used. On Linux it is EGL surfaceless on Mesa and has no default
// framebuffer at all; on Windows it is a WGL context on a hidden window; on
// macOS a CGL context with no drawable.
#pragma once

#include <memory>
#include <string>

namespace kyxhost {

struct GlContextHandles;

class GlContext {
 public:
  // Makes an OpenGL 4.1 core context current on this thread and loads the GL
  // entry points (GLEW, glewExperimental = GL_TRUE; on macOS the generated 4.1
  // core loader).
  // Linux: EGL surfaceless on Mesa
  // (eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, ...)),
  // EGL_NO_CONFIG_KHR, EGL_NO_SURFACE; glewInit's "no GLX display" answer (4)
  // under EGL is accepted.
  // Windows: a hidden window's device context and wglCreateContextAttribsARB.
  // macOS: CGLChoosePixelFormat for a 4.1 core profile (a hardware renderer
  // first, else Apple's software one) and CGLCreateContext, the CGL functions
  // looked up in the OpenGL framework opened at run time.
  // With `shareWith` the new context shares textures, buffers and programs
  // with that one. Returns null and fills *error on failure.
  static std::unique_ptr<GlContext> Create(std::string* error, GlContext* shareWith = nullptr);

  ~GlContext();  // releases the context (and makes no context current if it was)
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void MakeCurrent();
  void* NativeHandle() const;  // the EGLContext, the HGLRC or the CGLContextObj

 private:
  explicit GlContext(std::unique_ptr<GlContextHandles> handles);

  std::unique_ptr<GlContextHandles> handles_;
};

}  // namespace kyxhost
