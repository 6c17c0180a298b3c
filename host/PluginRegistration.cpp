// The library's one effect and its identity, registered at load.
#include "effects/moonpearl/ZRPH_Moonpearl.h"
#include "ffgl/FFGLPluginInfo.h"

namespace {

ffgl::FFResult CreateMoonpearl(CFFGLPlugin** instance) {
  *instance = new ZRPH_Moonpearl();
  return ffgl::kSuccess;
}

const CFFGLPluginInfo kPluginInfo(CreateMoonpearl, "Q7ZP", "Kyx Moonpearl", 2, 1, 1, 0, ffgl::FF_EFFECT, "", "");

}  // namespace
