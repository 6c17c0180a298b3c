// Loading of the OpenGL entry points beyond 1.1, once per process, at the
// first instantiation in a GL context.
#pragma once

namespace ffgl {

// What a glewInit() answer means under the context that is current. GLEW as
// packaged here answers "no GLX display" (4) under an EGL context after it has
// loaded every core entry point; that answer counts as loaded when the context
// reports OpenGL 4.1 or later. Every other failure fails.
bool AcceptGlewResult(unsigned glewResult, int glMajor, int glMinor);

// Loads the entry points the first time it is called; later calls return the
// first answer without trying again.
bool LoadGlEntryPointsOnce();

}  // namespace ffgl
