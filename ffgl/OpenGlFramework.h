// macOS: the OpenGL framework, opened at run time rather than linked, so that
// the plugin and kyxhost import nothing from it. Every GL and CGL function is
// looked up here by name.
#pragma once

namespace ffgl {

// Where macOS keeps the framework's executable.
inline constexpr const char* kOpenGlFrameworkPath = "/System/Library/Frameworks/OpenGL.framework/OpenGL";

// The address of `name` in the framework, or null when the framework did not
// open or does not have it. Opens the framework on first use and keeps it.
void* OpenGlFrameworkSymbol(const char* name);

}  // namespace ffgl
