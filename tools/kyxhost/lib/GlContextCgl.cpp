/*
 * Creates macOS OpenGL 4.1 core contexts through CGL functions found at run time in the OpenGL
 * framework. Create first resolves the CGL function table, then picks a pixel format and creates a
 * context, optionally shared with another one. It makes the new context current, loads the GL
 * entry points once for the whole process, and checks the version. The function table and the
 * entry points are cached in function-level statics, so they are resolved only on the first call.
 * The destructor and MakeCurrent reuse that cached table.
 */
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/GlVersion.h"

#include "ffgl/GlApi.h"
#include "ffgl/OpenGlFramework.h"

namespace kyxhost {

// CGL's types and the few values used here, as the OpenGL framework's ABI
// defines them; the framework is opened at run time, so no SDK header is
// needed.
using CGLContextObj = void*;
using CGLPixelFormatObj = void*;
using CGLError = int;
using CGLPixelFormatAttribute = int;
constexpr CGLError kCGLNoError = 0;
constexpr CGLPixelFormatAttribute kCGLPFAColorSize = 8;
constexpr CGLPixelFormatAttribute kCGLPFAAlphaSize = 11;
constexpr CGLPixelFormatAttribute kCGLPFAAccelerated = 73;
constexpr CGLPixelFormatAttribute kCGLPFAAllowOfflineRenderers = 96;
constexpr CGLPixelFormatAttribute kCGLPFAOpenGLProfile = 99;
constexpr CGLPixelFormatAttribute kCGLOGLPVersion_GL4_Core = 0x4100;

// The only native state a context keeps: the CGL context object it owns.
struct GlContextHandles {
  CGLContextObj context;
};

namespace {

// Pointers to the CGL calls used here, filled by name lookup.
struct Cgl {
  CGLError (*choosePixelFormat)(const CGLPixelFormatAttribute*, CGLPixelFormatObj*, int*);
  CGLError (*destroyPixelFormat)(CGLPixelFormatObj);
  CGLError (*createContext)(CGLPixelFormatObj, CGLContextObj, CGLContextObj*);
  CGLError (*destroyContext)(CGLContextObj);
  CGLError (*setCurrentContext)(CGLContextObj);
  CGLContextObj (*getCurrentContext)();
};

// Looks up one symbol and records only the first missing name, so the error message names a single
// function.
template <typename F>
bool Find(F* slot, const char* name, std::string* missing) {
  *slot = reinterpret_cast<F>(ffgl::OpenGlFrameworkSymbol(name));
  if (!*slot && missing->empty()) *missing = name;
  return *slot != nullptr;
}

// The CGL functions, looked up once; null when the framework lacks one.
const Cgl* CglFunctions(std::string* error) {
  // Static, so the missing name still exists when a later call builds the error message.
  static std::string missing;
  // Runs once. Each Find is written before "&& all", so every lookup happens even after one has
  // failed.
  static const Cgl* const cgl = [] {
    static Cgl functions{};
    bool all = Find(&functions.choosePixelFormat, "CGLChoosePixelFormat", &missing);
    all = Find(&functions.destroyPixelFormat, "CGLDestroyPixelFormat", &missing) && all;
    all = Find(&functions.createContext, "CGLCreateContext", &missing) && all;
    all = Find(&functions.destroyContext, "CGLDestroyContext", &missing) && all;
    all = Find(&functions.setCurrentContext, "CGLSetCurrentContext", &missing) && all;
    all = Find(&functions.getCurrentContext, "CGLGetCurrentContext", &missing) && all;
    return all ? &functions : nullptr;
  }();
  // The error is filled again on each call, because the failure itself is cached.
  if (!cgl && error)
    *error = std::string("the OpenGL framework (") + ffgl::kOpenGlFrameworkPath + ") has no " + missing;
  return cgl;
}

// The GL entry points are the same for every context of the process.
bool LoadEntryPointsOnce(std::string* error) {
  // Loaded only once; a missing entry point is remembered, and every later call reports it.
  static const char* const missing = kyxgl::LoadEntryPoints(&ffgl::OpenGlFrameworkSymbol);
  if (missing && error) *error = std::string("the OpenGL framework has no ") + missing;
  return missing == nullptr;
}

// A 4.1 core pixel format, from a hardware renderer where there is one, else
// from Apple's software renderer (a Mac without a GPU, a virtual machine).
CGLPixelFormatObj ChoosePixelFormat(const Cgl& cgl) {
  // The hardware attempt also allows offline renderers. Both attribute lists end with 0.
  const CGLPixelFormatAttribute accelerated[] = {kCGLPFAOpenGLProfile, kCGLOGLPVersion_GL4_Core,
                                                 kCGLPFAColorSize, 24, kCGLPFAAlphaSize, 8,
                                                 kCGLPFAAllowOfflineRenderers, kCGLPFAAccelerated, 0};
  const CGLPixelFormatAttribute any[] = {kCGLPFAOpenGLProfile, kCGLOGLPVersion_GL4_Core,
                                         kCGLPFAColorSize, 24, kCGLPFAAlphaSize, 8, 0};
  // The attribute lists are tried in order, and the first one that yields a format wins.
  for (const CGLPixelFormatAttribute* attributes : {accelerated, any}) {
    CGLPixelFormatObj format = nullptr;
    int count = 0;
    if (cgl.choosePixelFormat(attributes, &format, &count) == kCGLNoError && format) return format;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::Create(std::string* error, GlContext* shareWith) {
  // A local string stands in when `error` is null, so the code below can always write *error.
  std::string scratch;
  if (!error) error = &scratch;
  const Cgl* cgl = CglFunctions(error);
  if (!cgl) return nullptr;
  CGLPixelFormatObj format = ChoosePixelFormat(*cgl);
  if (!format) {
    *error = "CGLChoosePixelFormat found no OpenGL 4.1 core renderer";
    return nullptr;
  }
  // With `shareWith`, its CGL context becomes the share partner, and the two contexts share
  // objects.
  CGLContextObj share = shareWith ? static_cast<CGLContextObj>(shareWith->NativeHandle()) : nullptr;
  CGLContextObj context = nullptr;
  const CGLError created = cgl->createContext(format, share, &context);
  // The pixel format is no longer needed once creation has been tried, so it is released whether
  // creation worked or not.
  cgl->destroyPixelFormat(format);
  if (created != kCGLNoError || !context) {
    *error = "CGLCreateContext could not make an OpenGL 4.1 core context (CGL error " +
             std::to_string(created) + ")";
    return nullptr;
  }
  if (cgl->setCurrentContext(context) != kCGLNoError) {
    *error = "CGLSetCurrentContext failed for the new context";
    // The context is not yet owned by a GlContext here, so it has to be destroyed by hand.
    cgl->destroyContext(context);
    return nullptr;
  }
  // From here on `result` owns the context. If a check below fails, returning null destroys
  // `result`, and its destructor releases the context.
  std::unique_ptr<GlContext> result(new GlContext(std::make_unique<GlContextHandles>(GlContextHandles{context})));
  if (!LoadEntryPointsOnce(error) || !CurrentContextIsGl41("the context", error)) return nullptr;
  return result;
}

GlContext::GlContext(std::unique_ptr<GlContextHandles> handles) : handles_(std::move(handles)) {}

// If the context is current, it is unset before it is destroyed. The CGL table must already have
// loaded, since a context could not exist otherwise.
GlContext::~GlContext() {
  const Cgl* cgl = CglFunctions(nullptr);
  if (cgl->getCurrentContext() == handles_->context) cgl->setCurrentContext(nullptr);
  cgl->destroyContext(handles_->context);
}

// The result of CGLSetCurrentContext is not checked.
void GlContext::MakeCurrent() { CglFunctions(nullptr)->setCurrentContext(handles_->context); }

void* GlContext::NativeHandle() const { return handles_->context; }

}  // namespace kyxhost
