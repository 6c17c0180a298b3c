// Loading of the OpenGL entry points beyond 1.1, once per process, at the
// first instantiation in a GL context.
#pragma once

#include <string>

namespace ffgl {

// GLEW builds (Linux, Windows): what a glewInit() answer means under the
// context that is current. GLEW as packaged here answers "no GLX display" (4)
// under an EGL context after it has loaded every core entry point; that answer
// counts as loaded when the context reports OpenGL 4.1 or later. Every other
// failure fails.
bool AcceptGlewResult(unsigned glewResult, int glMajor, int glMinor);

// macOS: fills every OpenGL 4.1 core entry point through `lookup`. Empty when
// all were found; else the line for the host's log, naming what is missing.
std::string LoadCoreEntryPoints(void* (*lookup)(const char* name));

// Loads the entry points the first time it is called; later calls return the
// first answer without trying again. A failure is also told to the host's log
// where the platform can name what is missing.
bool LoadGlEntryPointsOnce();

}  // namespace ffgl
