// An OpenGL 4.1 core context without any window system: EGL surfaceless on
// Mesa. Everything kyxhost draws goes into its own framebuffer objects, so the
// context never has a default framebuffer.
#pragma once

#include <memory>
#include <string>

namespace kyxhost {

class GlContext {
 public:
  // Makes an OpenGL 4.1 core context current on this thread: EGL surfaceless on
  // Mesa (eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, ...)),
  // EGL_NO_CONFIG_KHR, EGL_NO_SURFACE; loads the GL entry points with GLEW
  // (glewExperimental = GL_TRUE; glewInit's "no GLX display" answer (4) under
  // EGL is accepted). With `shareWith` the new context shares textures,
  // buffers and programs with that one. Returns null and fills *error on
  // failure.
  static std::unique_ptr<GlContext> Create(std::string* error, GlContext* shareWith = nullptr);

  ~GlContext();  // releases the context (and makes no context current if it was)
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void MakeCurrent();
  void* NativeHandle() const;  // the EGLContext

 private:
  GlContext(void* display, void* context) : display_(display), context_(context) {}

  void* display_;
  void* context_;
};

}  // namespace kyxhost
