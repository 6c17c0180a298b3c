#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/GlVersion.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace kyxhost {

struct GlContextHandles {
  EGLDisplay display;
  EGLContext context;
};

namespace {

// One EGL display for the whole process: terminating it would take every other
// context of the process with it, so it is initialised once and kept.
EGLDisplay SurfacelessDisplay(std::string* error) {
  static EGLDisplay display = EGL_NO_DISPLAY;
  static bool tried = false;
  static std::string failure;
  if (!tried) {
    tried = true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      failure = "EGL has no eglGetPlatformDisplayEXT";
    } else {
      EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      EGLint major = 0, minor = 0;
      if (candidate == EGL_NO_DISPLAY) {
        failure = "no EGL surfaceless display (is Mesa's EGL installed?)";
      } else if (!eglInitialize(candidate, &major, &minor)) {
        failure = "eglInitialize failed on the surfaceless display";
      } else {
        display = candidate;
      }
    }
  }
  if (display == EGL_NO_DISPLAY && error) *error = failure;
  return display;
}

// GLEW keeps its entry points in process-wide variables; with one driver they
// are the same for every context, so loading them once is enough.
bool LoadEntryPointsOnce(std::string* error) {
  static int result = -1;
  if (result < 0) {
    glewExperimental = GL_TRUE;
    GLenum status = glewInit();
    // Under EGL GLEW loads every core entry point and then fails to find a GLX
    // display; that answer is expected here.
    result = (status == GLEW_OK || status == GLEW_ERROR_NO_GLX_DISPLAY) ? 1 : 0;
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  if (result == 0 && error) *error = "glewInit failed to load the GL entry points";
  return result == 1;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::Create(std::string* error, GlContext* shareWith) {
  std::string scratch;
  if (!error) error = &scratch;
  EGLDisplay display = SurfacelessDisplay(error);
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    *error = "eglBindAPI(EGL_OPENGL_API) failed";
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                               EGL_CONTEXT_MINOR_VERSION, 1,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext share = shareWith ? static_cast<EGLContext>(shareWith->NativeHandle()) : EGL_NO_CONTEXT;
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
  if (context == EGL_NO_CONTEXT) {
    *error = "eglCreateContext could not make an OpenGL 4.1 core context (EGL error " +
             std::to_string(eglGetError()) + ")";
    return nullptr;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    *error = "eglMakeCurrent failed for the new context";
    eglDestroyContext(display, context);
    return nullptr;
  }
  std::unique_ptr<GlContext> result(new GlContext(std::make_unique<GlContextHandles>(GlContextHandles{display, context})));
  if (!LoadEntryPointsOnce(error) || !CurrentContextIsGl41("the context", error)) return nullptr;
  return result;
}

GlContext::GlContext(std::unique_ptr<GlContextHandles> handles) : handles_(std::move(handles)) {}

GlContext::~GlContext() {
  if (eglGetCurrentContext() == handles_->context)
    eglMakeCurrent(handles_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(handles_->display, handles_->context);
}

void GlContext::MakeCurrent() {
  eglMakeCurrent(handles_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, handles_->context);
}

void* GlContext::NativeHandle() const { return handles_->context; }

}  // namespace kyxhost
