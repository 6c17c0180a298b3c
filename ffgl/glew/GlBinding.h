// The GLEW binding of ffgl/GlApi.h, for Linux and Windows.
#pragma once

#include <GL/glew.h>
