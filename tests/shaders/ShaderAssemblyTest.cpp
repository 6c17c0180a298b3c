/*
 * Checks how effect text is assembled into GLSL program texts, using the embedded sources that the
 * assembly reads. The main text opens with a define block that has one line per AssemblyFlags
 * field and carries no #version. Next comes the safe maths text, kept verbatim. After it comes one
 * hardened run: common library, effect, inertia disc, main template. In that run the first exact
 * "void main()" becomes fxMainKyx and i_uv becomes fxUV. The pre and state memory texts use their
 * own define, add finite_guard after the safe maths, leave i_uv alone and rename main to
 * fxUnusedMainKyx. Other effects and the pipeline rely on landmark strings, and the last test pins
 * their order.
 */
#include "core/ShaderAssembly.h"

#include "core/SourceHardening.h"
#include "shaders/ShaderResources.h"

#include <gtest/gtest.h>

namespace {

// Copies the embedded effect text into a string.
std::string Moonpearl() { return std::string(kyx::ShaderSource("moonpearl.glsl")); }

// Counts overlapping matches, because each search restarts one past the last hit: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The part of an assembled main text that came from the effect.
std::string EffectPart(const std::string& mainText) {
  const std::string library = kyx::HardenSource(std::string(kyx::ShaderSource("common_library.glsl")));
  const std::string templ = kyx::HardenSource(std::string(kyx::ShaderSource("inertia_disc.glsl")) +
                                              std::string(kyx::ShaderSource("main_template.glsl")));
  const std::size_t begin = mainText.find(library);
  const std::size_t end = mainText.rfind(templ);
  if (begin == std::string::npos || end == std::string::npos) return "<layout broken>";
  return mainText.substr(begin + library.size(), end - begin - library.size());
}

// Each of these six embedded texts must be non-empty.
TEST(ShaderAssembly, EmbeddedTextsArePresent) {
  for (const char* name : {"safe_maths.glsl", "common_library.glsl", "main_template.glsl",
                           "pre_main.glsl", "state_main.glsl", "moonpearl.glsl"}) {
    EXPECT_FALSE(kyx::ShaderSource(name).empty()) << name;
  }
}

// The cases show the rule: text containing bodyVel or inertiaP, even inside a comment, wants no
// generic inertia, and any other text does.
TEST(ShaderAssembly, GenericInertiaDependsOnTheTwoNamesAnywhere) {
  struct Case {
    const char* text;
    bool wanted;
  };
  const Case cases[] = {
      {"void main() { fragColor = srcPM(i_uv); }", true},
      {"vec2 v = bodyVel(uv);", false},
      {"// bodyVel is handled by hand\nvoid main() {}", false},
      {"/* no inertia here */ void main() {}", false},
      {"vec2 d = inertiaP(P);", false},
      {"float Inertia2; vec2 bodyvel;", true},  // the search is case-sensitive
  };
  for (const Case& c : cases) EXPECT_EQ(kyx::WantsGenericInertia(c.text), c.wanted) << c.text;
  EXPECT_TRUE(kyx::WantsGenericInertia(Moonpearl()));
}

// Moonpearl: generic inertia from its text, no make-3D, motion reveal on, no brand.
TEST(ShaderAssembly, MoonpearlMainTextOpensWithItsDefineBlock) {
  kyx::AssemblyFlags flags;
  flags.genericInertia = kyx::WantsGenericInertia(Moonpearl());
  flags.motionReveal = true;
  // The four defines come in a fixed order, followed by the shared declarations the main program
  // needs.
  const std::string expected =
      "#define FX_GENERIC_INERTIA 1\n"
      "#define FX_MAKE_3D 0\n"
      "#define FX_MOTION_REVEAL 1\n"
      "#define FX_BRAND 0\n"
      "vec2 fxUV;\n"
      "vec2 fxUV0;\n"
      "uniform sampler2D revealField;\n"
      "uniform sampler2D inertiaField;\n"
      "uniform float fxInertiaPre;\n";
  EXPECT_EQ(kyx::MainDefineBlock(flags), expected);
  const std::string mainText = kyx::AssembleMainText(Moonpearl(), flags);
  // rfind from position 0 only matches at the very start, so this is a prefix check.
  EXPECT_EQ(mainText.rfind(expected, 0), 0u);
  // Nothing in front of the block can push the header's #version off the top.
  EXPECT_EQ(mainText.find("#version"), std::string::npos);
}

// Each pass turns on exactly one flag; fields[] lists them in the same order as names[].
TEST(ShaderAssembly, EachFlagSetsItsOwnDefine) {
  const char* names[] = {"FX_GENERIC_INERTIA", "FX_MAKE_3D", "FX_MOTION_REVEAL", "FX_BRAND"};
  for (int on = 0; on < 4; ++on) {
    kyx::AssemblyFlags flags;
    bool* fields[] = {&flags.genericInertia, &flags.make3D, &flags.motionReveal, &flags.brand};
    *fields[on] = true;
    const std::string block = kyx::MainDefineBlock(flags);
    for (int i = 0; i < 4; ++i) {
      const std::string line = std::string("#define ") + names[i] + (i == on ? " 1\n" : " 0\n");
      EXPECT_NE(block.find(line), std::string::npos) << line;
    }
  }
}

// Default flags. The safe maths must sit unhardened right after the block, or its own pow would be
// rewritten to call itself.
TEST(ShaderAssembly, MainTextLayoutHardensAllButDefinesAndSafeMaths) {
  const std::string effect = "void main() { fragColor = vec4(pow(2.0, 3.0)); }\n";
  const kyx::AssemblyFlags flags;
  const std::string mainText = kyx::AssembleMainText(effect, flags);
  const std::string block = kyx::MainDefineBlock(flags);
  const std::string safe(kyx::ShaderSource("safe_maths.glsl"));
  ASSERT_EQ(mainText.substr(0, block.size()), block);
  // The safe maths keeps its own built-in calls.
  ASSERT_EQ(mainText.substr(block.size(), safe.size()), safe);
  EXPECT_NE(safe.find("pow("), std::string::npos);
  const std::string rest = mainText.substr(block.size() + safe.size());
  EXPECT_EQ(rest, kyx::HardenSource(std::string(kyx::ShaderSource("common_library.glsl")) +
                                    "void fxMainKyx() { fragColor = vec4(fxPow(2.0, 3.0)); }\n" +
                                    std::string(kyx::ShaderSource("inertia_disc.glsl")) +
                                    std::string(kyx::ShaderSource("main_template.glsl"))));
  // The library's own smoothstep and normalize calls became safe calls.
  EXPECT_EQ(kyx::HardenSource(rest), rest);
  EXPECT_NE(rest.find("fxSmoothstep("), std::string::npos);
}

// Only the literal "void main()", with one space and empty parentheses, is renamed, and only its
// first occurrence, even when that occurrence is inside a comment.
TEST(ShaderAssembly, OnlyTheFirstExactMainIsRenamed) {
  struct Case {
    const char* what;
    const char* effect;
    const char* expectedEffectPart;
  };
  const Case cases[] = {
      {"first of two", "void main() {}\n// void main() is the entry\n",
       "void fxMainKyx() {}\n// void main() is the entry\n"},
      {"a mention in a comment comes first", "// void main() below\nvoid main() {}\n",
       "// void fxMainKyx() below\nvoid main() {}\n"},
      {"blank between the parentheses", "void main( ) {}\n", "void main( ) {}\n"},
      {"void parameter list", "void main(void) {}\n", "void main(void) {}\n"},
      {"two blanks after void", "void  main() {}\n", "void  main() {}\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EffectPart(kyx::AssembleMainText(c.effect, {})), c.expectedEffectPart) << c.what;
  }
}

// In the main text the rewrite works on the prefix, so i_uv2 also becomes fxUV2. The pre and state
// texts keep i_uv untouched and rename main to fxUnusedMainKyx.
TEST(ShaderAssembly, UvNameIsRewrittenInTheMainTextOnly) {
  const std::string effect =
      "vec2 i_uv2 = vec2(0.0);\n"
      "vec4 fxPre(vec2 p) { return vec4(i_uv, i_uv2); }\n"
      "vec4 fxState(vec2 p) { return vec4(i_uv, 0.0, 1.0); }\n"
      "void main() { fragColor = vec4(i_uv / maxUV, 0.0, 1.0); }\n";
  const std::string mainEffect = EffectPart(kyx::AssembleMainText(effect, {}));
  EXPECT_EQ(mainEffect,
            "vec2 fxUV2 = vec2(0.0);\n"
            "vec4 fxPre(vec2 p) { return vec4(fxUV, fxUV2); }\n"
            "vec4 fxState(vec2 p) { return vec4(fxUV, 0.0, 1.0); }\n"
            "void fxMainKyx() { fragColor = vec4(fxUV / maxUV, 0.0, 1.0); }\n");

  for (const std::string& memoryText : {kyx::AssemblePreText(effect), kyx::AssembleStateText(effect)}) {
    EXPECT_NE(memoryText.find("vec2 i_uv2 = vec2(0.0);"), std::string::npos);
    EXPECT_NE(memoryText.find("return vec4(i_uv, i_uv2);"), std::string::npos);
    EXPECT_NE(memoryText.find("void fxUnusedMainKyx() { fragColor = vec4(i_uv / maxUV"), std::string::npos);
    EXPECT_EQ(memoryText.find("fxUV2"), std::string::npos);
  }
}

// Each memory text has its own define plus three declarations, then the safe maths, the finite
// guard, and hardened library, effect and main. None of the main program's flags, inertia uniforms
// or fxMainKyx may appear.
TEST(ShaderAssembly, MemoryProgramsHaveTheirOwnDefinesAndMains) {
  struct Case {
    std::string text;
    const char* firstDefine;
    const char* mainFile;
  };
  const std::string effect = "void main() { fragColor = vec4(sqrt(2.0)); }\n";
  const Case cases[] = {
      {kyx::AssemblePreText(effect), "#define FX_PRE 1\n", "pre_main.glsl"},
      {kyx::AssembleStateText(effect), "#define FX_STATE 1\n", "state_main.glsl"},
  };
  const std::string safe(kyx::ShaderSource("safe_maths.glsl"));
  const std::string guard(kyx::ShaderSource("finite_guard.glsl"));
  for (const Case& c : cases) {
    const std::string block =
        std::string(c.firstDefine) + "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
    ASSERT_EQ(c.text.substr(0, block.size()), block) << c.firstDefine;
    EXPECT_EQ(c.text.substr(block.size(), safe.size()), safe);
    EXPECT_EQ(c.text.substr(block.size() + safe.size(), guard.size()), guard);
    EXPECT_EQ(c.text.substr(block.size() + safe.size() + guard.size()),
              kyx::HardenSource(std::string(kyx::ShaderSource("common_library.glsl")) +
                                "void fxUnusedMainKyx() { fragColor = vec4(fxSqrt(2.0)); }\n" +
                                std::string(kyx::ShaderSource(c.mainFile))));
    for (const char* absent : {"FX_GENERIC_INERTIA", "FX_MAKE_3D", "FX_MOTION_REVEAL", "FX_BRAND",
                               "inertiaField", "fxInertiaPre", "fxMainKyx"}) {
      EXPECT_EQ(c.text.find(absent), std::string::npos) << c.firstDefine << absent;
    }
  }
  // The pre main clamps fxPre to ±65000. The state main passes fxState through fxFiniteOr with a
  // zero fallback and clamps to [0, 65000], so state values are never negative.
  EXPECT_EQ(std::string(kyx::ShaderSource("pre_main.glsl")),
            "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), "
            "vec4( 65000.0 ) ); }\n");
  EXPECT_EQ(std::string(kyx::ShaderSource("state_main.glsl")),
            "\nvoid main() { fragColor = clamp( fxFiniteOr( fxState( i_uv / maxUV ), vec4( 0.0 ) ), "
            "vec4( 0.0 ), vec4( 65000.0 ) ); }\n");
}

// Other effects and the pipeline rely on where things sit in the library and
// the effect text; these are the landmarks.
TEST(ShaderAssembly, LibraryAndEffectLandmarksAreInOrder) {
  const std::string library(kyx::ShaderSource("common_library.glsl"));
  const char* libraryOrder[] = {
      "KyxFX common",          "uniform vec2 maxUV;",      "uniform sampler2D maskField;",
      "uniform vec2 fieldTexel;", "uniform float beatClock;", "uniform sampler2D motionField;",
      "uniform sampler2D physField;", "uniform sampler2D stateTex;", "uniform vec2 stateTexel;",
      "uniform float stateDt;", "uniform int stateIter;",   "uniform sampler2D echoTex0;",
      "uniform sampler2D echoTex1;", "uniform sampler2D echoTex2;", "uniform sampler2D echoTex3;",
      "uniform vec4 echoAge;", "uniform int echoCount;",    "uniform sampler2D preTex;",
      "uniform vec2 preTexel;", "#define PI 3.14159265359", "#define TAU 6.28318530718",
      "vec3 vol3D(",           "vec4 vol3DPM(",            "// end common",
      "vec2 bodyVelP(",        "vec2 inertiaP(",           "vec4 rimTube3(",
      "vec4 make3DPM(",        "void hudOver(",            "vec4 brandScreen("};
  // In the library, each search starts at the previous hit, so landmarks must appear in this
  // order.
  std::size_t at = 0;
  for (const char* landmark : libraryOrder) {
    const std::size_t p = library.find(landmark, at);
    ASSERT_NE(p, std::string::npos) << landmark;
    at = p;
  }

  const std::string effect = Moonpearl();
  const char* effectOrder[] = {"// ---", "// ZRPH helpers", "#define SETUP", "vec3 S(", "float LU(",
                               "float tick(", "float grain(", "vec3 rgb2hsv(", "vec3 hsv2rgb(",
                               "vec3 hueRGB(", "float contrastF(", "float edgeMag(", "vec3 blurR(",
                               "vec2 vor(", "vec4 finish(", "// ---", "// end ZRPH helpers",
                               "void main()"};
  at = 0;
  // Here the search moves one past each hit, because "// ---" is listed twice and the second must
  // match a later occurrence.
  for (const char* landmark : effectOrder) {
    const std::size_t p = effect.find(landmark, at);
    ASSERT_NE(p, std::string::npos) << landmark;
    at = p + 1;
  }
  // A single exact "void main()" means the first-match rename always hits the entry point.
  EXPECT_EQ(Count(effect, "void main()"), 1u);
}

}  // namespace
