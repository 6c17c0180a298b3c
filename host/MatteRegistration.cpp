// The Kyx Matte library's one effect and its identity, registered at load.
#include "effects/kyxmatte/KyxMatteEffect.h"
#include "ffgl/FFGLPluginInfo.h"

namespace {

ffgl::FFResult CreateMatte(CFFGLPlugin** instance) {
  *instance = new KyxMatteEffect();
  return ffgl::kSuccess;
}

const CFFGLPluginInfo kPluginInfo(CreateMatte, "Q7ZM", "Kyx Matte", 2, 1, 1, 0, ffgl::FF_EFFECT, "", "");

}  // namespace
