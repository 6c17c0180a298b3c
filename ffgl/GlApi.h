// The OpenGL API the code is written against. Each platform build puts one
// binding's folder on the include path: GLEW (ffgl/glew) on Linux and
// Windows; on macOS a loader generated from Khronos glcorearb.h that holds
// the 4.1 core entry points and nothing later.
#pragma once

#include <GlBinding.h>
