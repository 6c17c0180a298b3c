#include "ffgl/FFGLPlugin.h"

#include <cstdio>

const char* CFFGLPlugin::GetParameterDisplay(std::size_t index) {
  if (index >= GetNumParams()) return nullptr;
  // "%f" of a large value runs past 16 characters: the text is cut there.
  std::snprintf(displayText_, sizeof(displayText_), "%f", static_cast<double>(GetFloatParameter(index)));
  return displayText_;
}
