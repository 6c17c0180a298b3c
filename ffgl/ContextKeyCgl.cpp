#include "ffgl/ContextKey.h"

#include "ffgl/OpenGlFramework.h"

namespace ffgl {

// The host's CGL context, the same for every plugin the host runs in it.
void* CurrentGlContextKey() {
  using GetCurrentContext = void* (*)();
  static const auto getCurrentContext =
      reinterpret_cast<GetCurrentContext>(OpenGlFrameworkSymbol("CGLGetCurrentContext"));
  return getCurrentContext ? getCurrentContext() : nullptr;
}

}  // namespace ffgl
