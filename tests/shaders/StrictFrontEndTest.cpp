// Every program the plugin assembles, put through the Khronos reference front
// end (glslangValidator) at the texts' own "#version 410 core", each fragment
// text linked with the vertex text it is compiled with. Mesa lets things
// through that stricter 4.10 compilers refuse (line continuation, 4.20 layout
// qualifiers and the like); this check does not.
//
// The texts come from the framework's own assembly: the shipped effect classes,
// FXBase::Setup on probe effects, FrameworkFragmentText with the defines the
// passes compile with. No GL context is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "debris/DebrisPrograms.h"
#include "debris/DebrisStage.h"
#include "effects/kyxmatte/KyxMatteEffect.h"
#include "effects/moonpearl/ZRPH_Moonpearl.h"
#include "fields/InertiaStage.h"
#include "fields/MotionStage.h"
#include "fields/StabStage.h"
#include "framework/FXBase.h"
#include "core/ShaderAssembly.h"
#include "matte/MatteStage.h"
#include "matte/SegmentationNetwork.h"
#include "shaders/ShaderResources.h"
#include "tests/support/ScratchFolderTest.h"

namespace {

// The two vertex texts: one for the framework's own passes, one for the
// assembled effect programs.
constexpr const char* kPassVertex = "passthrough_vertex.glsl";
constexpr const char* kEffectVertex = "sdk_effect_vertex.glsl";

struct ProgramText {
  std::string name;        // what a failure names, and the fragment file's name
  const char* vertexFile;  // the vertex text it is linked with
  std::string fragment;
};

// An effect built on FXBase with chosen Setup arguments. `ownParameters` are
// the effect's own parameters, declared before Setup as an effect does.
struct SetupVariant {
  const char* name;
  const char* effectFile;
  std::vector<std::string> ownParameters;
  bool ownMotionSens;  // the effect handles motion itself: no motion group, no reveal
  bool memory;         // state and pre-pass programs on
  int make3D, autoMaterial, maskKind;
};

class SetupProbe : public kyx::FXBase {
 public:
  explicit SetupProbe(const SetupVariant& v) {
    for (const std::string& name : v.ownParameters) AddParam(ffglqs::ParamRange::Create(name, 0.5f, {0.0f, 1.0f}));
    if (v.ownMotionSens) AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.25f, {0.0f, 1.0f}));
    if (v.memory) {
      EnableState();
      EnablePre();
    }
    Setup(std::string(kyx::ShaderSource(v.effectFile)), v.make3D, v.autoMaterial, v.maskKind);
  }
};

// The assembled fragment texts of an effect object, as Init and InitGL compile them.
void AddEffectTexts(const std::string& name, const kyx::FXBase& effect, std::vector<ProgramText>* texts) {
  const std::string preamble = effect.FragmentPreamble();
  texts->push_back({name + "_main", kEffectVertex, preamble + effect.FragmentText()});
  const kyx::EffectMemoryStage& memory = effect.Stages().memory;
  if (memory.HasPre()) texts->push_back({name + "_pre", kEffectVertex, preamble + memory.Pre().text});
  if (memory.HasState()) texts->push_back({name + "_state", kEffectVertex, preamble + memory.State().text});
}

// The shipped effect's own parameters: those it declares before Setup adds the common ones.
std::vector<std::string> MoonpearlOwnParameters() {
  const ZRPH_Moonpearl moonpearl;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < moonpearl.GetNumParams(); ++i) {
    const std::string name = moonpearl.GetParamInfo(i)->GetName();
    if (name == "Motion_Mode") break;
    names.push_back(name);
  }
  return names;
}

struct FrameworkProgram {
  std::string name;
  const char* file;
  std::string defines;  // empty: none
};

// The person matte's programs: one per distinct text of the network's passes
// and groups (named after the first pass and group that compile it), the network input, the
// coarse matte and the three cut-out variants.
void AddMattePrograms(std::vector<FrameworkProgram>* programs) {
  const kyx::net::NetworkPlan& plan = kyx::net::SegmentationNetwork();
  std::set<std::string> passTexts;
  for (std::size_t i = 0; i < plan.passCount; ++i) {
    const kyx::net::PassPlan& pass = plan.passes[i];
    const char* file = kyx::NetworkPassFile(pass.kind);
    for (int group = 0; group < kyx::NetworkPassPrograms(plan, pass); ++group) {
      std::string defines = kyx::NetworkPassDefines(plan, pass, group);
      if (!passTexts.insert(kyx::FrameworkFragmentText(file, defines.c_str())).second) continue;
      std::string stem(file);
      stem = stem.substr(0, stem.rfind(".glsl"));
      programs->push_back({stem + "_pass" + std::to_string(i) + "_group" + std::to_string(group), file, std::move(defines)});
    }
  }
  programs->push_back({"matte_network_input", kyx::MatteSetup{}.inputProgramFile, ""});
  programs->push_back({"matte_coarse", "matte_coarse.glsl", ""});
  programs->push_back({"matte_cut_out", "matte_cut_out.glsl", kyx::WithMatteSampling("")});
  programs->push_back({"matte_cut_out_view", "matte_cut_out.glsl", kyx::WithMatteSampling("#define FX_MATTE_VIEW\n")});
  programs->push_back({"matte_cut_out_same_size", "matte_cut_out.glsl", kyx::WithMatteSampling("#define FX_SAME_SIZE\n")});
  programs->push_back(
      {"matte_cut_out_picture_size", "matte_cut_out.glsl", kyx::WithMatteSampling("#define FX_PICTURE_SIZE\n")});
}

std::vector<FrameworkProgram> FrameworkPrograms() {
  const kyx::DebrisSetup debris;
  std::vector<FrameworkProgram> programs = {
      {"mask", "mask.glsl", ""},
      {"mask_blur", "blur.glsl", ""},
      {"mask_stabiliser", "field_stabiliser.glsl", ""},
      {"mask_with_motion", "mask.glsl", kyx::MotionStage::MaskProgramDefines()},
      {"history_copy", "copy.glsl", ""},
      {"physics_prep", "physics_prep.glsl", ""},
      {"physics", "physics.glsl", ""},
      {"inertia_lowpass", "inertia_lowpass.glsl", kyx::InertiaStage::ProgramDefines()},
      {"stab", "stab.glsl", ""},
      {"stab_same_size", "stab.glsl", kyx::kStabSameSizeDefine},
      {"stab_matte", "stab.glsl", kyx::WithMatteSampling("#define FX_MATTE\n")},
      {"stab_matte_same_size", "stab.glsl",
       kyx::WithMatteSampling(std::string(kyx::kStabSameSizeDefine) + "#define FX_MATTE\n")},
      {"reveal_history", "reveal_history.glsl", ""},
      {"blit", "blit_fragment.glsl", ""},
      {"debris_simulation", debris.simulationFile, kyx::DebrisProgramDefines()},
      {"debris_atlas", debris.atlasFile, kyx::DebrisProgramDefines()},
      {"debris_reach", debris.reachFile, kyx::DebrisProgramDefines()},
      {"debris_pieces", debris.piecesFile, kyx::DebrisProgramDefines()},
  };
  for (int shape = 0; shape < kyx::kDebrisShapes; ++shape)
    programs.push_back(
        {"debris_render_shape" + std::to_string(shape), debris.renderFile, kyx::DebrisCompositeDefines(shape)});
  AddMattePrograms(&programs);
  return programs;
}

std::vector<ProgramText> EveryProgramText() {
  std::vector<ProgramText> texts;

  AddEffectTexts("moonpearl", ZRPH_Moonpearl(), &texts);
  const KyxMatteEffect matte;
  texts.push_back({"kyxmatte_main", kEffectVertex, matte.FragmentPreamble() + matte.FragmentText()});

  const std::vector<std::string> moonpearlOwn = MoonpearlOwnParameters();
  const SetupVariant variants[] = {
      {"setup_plain", "moonpearl.glsl", moonpearlOwn, false, false, 0, 0, 0},
      {"setup_make3d", "moonpearl.glsl", moonpearlOwn, false, false, 1, 3, 0},
      {"setup_luma_key", "moonpearl.glsl", moonpearlOwn, false, false, 0, 9, 1},
      {"setup_make3d_luma_key", "moonpearl.glsl", moonpearlOwn, false, false, 1, 5, 1},
      {"setup_full_frame", "moonpearl.glsl", moonpearlOwn, false, false, 0, 1, 2},
      {"setup_make3d_full_frame", "moonpearl.glsl", moonpearlOwn, false, false, 1, 9, 2},
      {"setup_own_motion", "moonpearl.glsl", moonpearlOwn, true, false, 0, 3, 0},
      {"setup_own_motion_make3d", "moonpearl.glsl", moonpearlOwn, true, false, 1, 3, 0},
      // Its text names the inertia, so it has no generic inertia block.
      {"setup_memory", "memory_effect.glsl", {"Show"}, false, true, 0, 0, 2},
      {"setup_memory_make3d", "memory_effect.glsl", {"Show"}, true, true, 1, 4, 0},
  };
  for (const SetupVariant& v : variants) AddEffectTexts(v.name, SetupProbe(v), &texts);

  // The brand block is not switched on by Setup; its text is checked all the same.
  kyx::AssemblyFlags all;
  all.genericInertia = all.make3D = all.motionReveal = all.brand = true;
  SetupVariant allParameters{"", "moonpearl.glsl", moonpearlOwn, false, false, 1, 0, 0};
  texts.push_back({"main_all_blocks", kEffectVertex,
                   SetupProbe(allParameters).FragmentPreamble() +
                       kyx::AssembleMainText(kyx::ShaderSource("moonpearl.glsl"), all)});

  for (const FrameworkProgram& p : FrameworkPrograms())
    texts.push_back({p.name, kPassVertex, kyx::FrameworkFragmentText(p.file, p.defines.c_str())});
  return texts;
}

class StrictFrontEnd : public kyxhost_test::ScratchFolderTest {
 protected:
  StrictFrontEnd() : ScratchFolderTest("kyx_strict_glsl_") {}

  // glslangValidator's exit code and messages for one program: both stages
  // compiled, then linked. It takes each stage from the file's extension.
  kyxhost_test::ProcessResult Validate(const ProgramText& program) {
    const std::string vertex = Path(program.vertexFile + std::string(".vert"));
    const std::string fragment = Path(program.name + ".frag");
    std::ofstream(vertex, std::ios::binary) << kyx::ShaderSource(program.vertexFile);
    std::ofstream(fragment, std::ios::binary) << program.fragment;
    return Run("glslangValidator -l '" + vertex + "' '" + fragment + "'");
  }

  void SetUp() override {
    ScratchFolderTest::SetUp();
    const kyxhost_test::ProcessResult version = Run("glslangValidator --version");
    ASSERT_EQ(version.exitCode, 0) << "glslangValidator is not installed (Debian glslang-tools)\n" << version.err;
  }
};

TEST_F(StrictFrontEnd, AcceptsEveryAssembledProgram) {
  const std::vector<ProgramText> texts = EveryProgramText();
  std::set<std::string> names;
  for (const ProgramText& program : texts) {
    ASSERT_TRUE(names.insert(program.name).second) << "two programs named " << program.name;
    ASSERT_EQ(program.fragment.rfind("#version 410 core\n", 0), 0u)
        << program.name << " does not open with its version";
    const kyxhost_test::ProcessResult result = Validate(program);
    EXPECT_EQ(result.exitCode, 0) << program.name << ":\n" << result.out << result.err;
  }
}

// The check above is only worth something while the validator refuses these:
// line continuation (Mesa compiles it at 4.10), a 4.20 layout qualifier, and a
// fragment input its vertex text does not match.
TEST_F(StrictFrontEnd, RefusesKnownFaults) {
  const std::string head = "#version 410 core\nin vec2 uv;\nout vec4 fragColor;\n";
  struct Case {
    const char* name;
    std::string text;
    const char* expectedMessage;
  };
  const Case cases[] = {
      {"line_continuation",
       head +
           "#define SETUP \\\n\tfloat a = 1.0; \\\n\tfloat b = 2.0;\n"
           "void main() { SETUP fragColor = vec4( a + b ); }\n",
       "line continuation"},
      {"binding_qualifier",
       head +
           "layout( binding = 0 ) uniform sampler2D src;\n"
           "void main() { fragColor = texture( src, vec2( 0.5 ) ); }\n",
       "binding"},
      {"input_type_mismatch",
       "#version 410 core\nin vec3 uv;\nout vec4 fragColor;\n"
       "void main() { fragColor = vec4( uv, 1.0 ); }\n",
       "Types must match"},
  };
  for (const Case& c : cases) {
    const kyxhost_test::ProcessResult result = Validate({c.name, kPassVertex, c.text});
    EXPECT_NE(result.exitCode, 0) << c.name << " was accepted";
    EXPECT_NE(result.out.find(c.expectedMessage), std::string::npos) << c.name << ":\n" << result.out;
  }
  // The same text without the fault passes, so the refusals above are about the fault.
  const kyxhost_test::ProcessResult plain = Validate(
      {"plain", kPassVertex, head + "void main() { float a = uv.x; float b = 2.0; fragColor = vec4( a + b ); }\n"});
  EXPECT_EQ(plain.exitCode, 0) << plain.out;
}

// A framework program file added under shaders/ without a row above would go unchecked.
TEST(StrictFrontEndCoverage, EveryProgramFileUnderShadersHasARow) {
  std::set<std::string> covered = {kPassVertex, kEffectVertex,
                                   "sdk_fragment_header.glsl"};  // opens every assembled effect text
  for (const FrameworkProgram& p : FrameworkPrograms()) covered.insert(p.file);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(KYX_SOURCE_DIR) + "/shaders")) {
    if (entry.path().extension() != ".glsl") continue;
    const std::string name = entry.path().filename().string();
    if (kyx::ShaderSource(name.c_str()).rfind("#version", 0) != 0) continue;  // a piece, not a program
    EXPECT_TRUE(covered.count(name)) << name << " is compiled on its own but not checked";
  }
}

}  // namespace
