/*
 * Builds the effect programs' fragment texts by plain string edits. The effect's main is renamed,
 * then the shared library and a main file are appended. The combined body goes through
 * HardenSource, and a define block, the safe maths and, where used, the finite guard are put in
 * front of it unhardened. Framework programs instead get their defines and guard inserted after
 * the #version line.
 */
#include "core/ShaderAssembly.h"

#include "core/SourceHardening.h"
#include "shaders/ShaderResources.h"

namespace kyx {
namespace {

constexpr std::string_view kEffectMain = "void main()";

// Only the first match changes, so only the first "void main()" in the effect is renamed.
void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  const std::size_t p = text.find(from);
  if (p != std::string::npos) text.replace(p, from.size(), to);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes past the inserted text, so a replacement that contains the searched text is
  // not matched again.
  for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
}

const char* Flag(bool on) { return on ? "1\n" : "0\n"; }

// Shared by the pre-pass and state programs, which differ in their first
// define and their main.
std::string AssembleMemoryText(std::string_view effectText, std::string_view firstDefine,
                               const char* mainFile) {
  std::string effect(effectText);
  // The effect's main is renamed so that the main file appended below supplies main().
  ReplaceFirst(effect, kEffectMain, "void fxUnusedMainKyx()");

  std::string body(ShaderSource("common_library.glsl"));
  body += effect;
  body += ShaderSource(mainFile);

  std::string text(firstDefine);
  text += "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
  text += ShaderSource("safe_maths.glsl");
  text += ShaderSource("finite_guard.glsl");
  // Only the library, effect and main file are hardened; the safe maths and finite guard placed
  // before them keep their built-in calls.
  text += HardenSource(std::move(body));
  return text;
}

}  // namespace

bool WantsGenericInertia(std::string_view effectText) {
  // These are substring tests, so an occurrence inside a longer name or a comment also counts.
  return effectText.find("bodyVel") == std::string_view::npos &&
         effectText.find("inertia") == std::string_view::npos;
}

std::string MainDefineBlock(const AssemblyFlags& flags) {
  std::string block;
  block += "#define FX_GENERIC_INERTIA ";
  block += Flag(flags.genericInertia);
  block += "#define FX_MAKE_3D ";
  block += Flag(flags.make3D);
  block += "#define FX_MOTION_REVEAL ";
  block += Flag(flags.motionReveal);
  block += "#define FX_BRAND ";
  block += Flag(flags.brand);
  block += "vec2 fxUV;\n";
  block += "vec2 fxUV0;\n";
  block += "uniform sampler2D revealField;\n";
  block += "uniform sampler2D inertiaField;\n";
  block += "uniform float fxInertiaPre;\n";
  return block;
}

std::string AssembleMainText(std::string_view effectText, const AssemblyFlags& flags) {
  std::string effect(effectText);
  ReplaceFirst(effect, kEffectMain, "void fxMainKyx()");
  // A plain substring rewrite on purpose: identifiers containing "i_uv" change too.
  ReplaceAll(effect, "i_uv", "fxUV");

  std::string body(ShaderSource("common_library.glsl"));
  body += effect;
  body += ShaderSource("inertia_disc.glsl");
  body += ShaderSource("main_template.glsl");

  std::string text = MainDefineBlock(flags);
  text += ShaderSource("safe_maths.glsl");
  text += HardenSource(std::move(body));
  return text;
}

std::string FrameworkFragmentText(const char* file, const char* defines) {
  std::string text(ShaderSource(file));
  if (text.empty()) return text;
  const std::size_t lineEnd = text.find('\n');
  // When the first line is not #version, or the file has no newline, the insertion goes at the
  // very start.
  const std::size_t at = text.compare(0, 8, "#version") == 0 && lineEnd != std::string::npos ? lineEnd + 1 : 0;
  text.insert(at, ShaderSource("finite_guard.glsl"));
  // The defines are inserted at the same point after the guard, so they end up before it.
  if (defines) text.insert(at, defines);
  return text;
}

std::string WithMatteSampling(std::string_view defines) {
  std::string text(defines);
  text += ShaderSource("matte_sample.glsl");
  return text;
}

std::string AssemblePreText(std::string_view effectText) {
  return AssembleMemoryText(effectText, "#define FX_PRE 1\n", "pre_main.glsl");
}

std::string AssembleStateText(std::string_view effectText) {
  return AssembleMemoryText(effectText, "#define FX_STATE 1\n", "state_main.glsl");
}

}  // namespace kyx
