// Turns one effect shader text into the complete fragment texts of the main,
// pre-pass and state programs. Pure text work: no GL.
#pragma once

#include <string>
#include <string_view>

namespace kyx {

// The four switches of the main program's define block.
struct AssemblyFlags {
  bool genericInertia = false;
  bool make3D = false;
  bool motionReveal = false;
  bool brand = false;
};

// True when the effect leaves body motion to the framework: its text
// mentions neither "bodyVel" nor "inertia" (comments included).
bool WantsGenericInertia(std::string_view effectText);

// The nine-line block that opens the main text.
std::string MainDefineBlock(const AssemblyFlags& flags);

// The main program's text, to follow the host header and the parameter
// declarations: define block, safe maths, then the hardened library, effect
// (its main renamed to fxMainKyx, "i_uv" read as "fxUV") and main template.
std::string AssembleMainText(std::string_view effectText, const AssemblyFlags& flags);

// The pre-pass and state texts: the effect's own main is renamed out of the
// way and replaced by one that calls the effect's fxPre / fxState. The finite
// guard follows the safe maths.
std::string AssemblePreText(std::string_view effectText);
std::string AssembleStateText(std::string_view effectText);

// The fragment text of one of the framework's own programs (a file under
// shaders/ opening with its #version line), with `defines` (when given) and
// the finite guard after that line.
std::string FrameworkFragmentText(const char* file, const char* defines = nullptr);

// The defines of a framework program that reads the person matte: `defines`,
// then the matte's sampling (matte_sample.glsl).
std::string WithMatteSampling(std::string_view defines);

}  // namespace kyx
