// Every analysis program links with the pass-through vertex stage and uses
// each uniform the frame pipeline sets on it.
#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fields/InertiaStage.h"
#include "fields/MotionStage.h"
#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

// Each entry pairs an analysis program file with the uniforms the frame pipeline sets on it. The
// parameterised test builds a Pass from that file and asserts that it linked, printing the link
// log if not. It then expects every listed uniform to be present. Each instance is named from its
// file name in camel case.
struct ProgramInterface {
  const char* file;
  std::vector<const char*> uniforms;
  bool withMotion = false;  // the mask program that writes the motion field too
  friend void PrintTo(const ProgramInterface& p, std::ostream* os) { *os << p.file; }
};

// mask.glsl appears twice, plain and with the motion defines and extra uniforms. The withMotion
// flag both selects the defines and adds the WithMotion suffix, keeping the two generated test
// names distinct.
const ProgramInterface kPrograms[] = {
    {"stab.glsl", {"inputTexture", "prevTex", "amin", "warm"}},
    {"mask.glsl", {"inputTexture", "maxUV", "fieldTexel", "maskMode", "lumaKey"}},
    {"blur.glsl", {"src", "dir", "passIndex"}},
    {"field_stabiliser.glsl", {"curTex", "prevTex", "amin", "warm"}},
    {"mask.glsl",
     {"inputTexture", "maxUV", "fieldTexel", "maskMode", "lumaKey", "prevTex", "sens", "decay", "warm"},
     true},
    {"physics_prep.glsl", {"fieldTex", "physTex", "physVTex", "fieldTexel"}},
    {"physics.glsl", {"spreadTex", "physTex", "physVTex", "prepTex", "fieldTexel", "dt", "warm", "inertia"}},
    {"inertia_lowpass.glsl", {"physTex", "aspYX"}},
    {"reveal_history.glsl", {"curTex", "prevTex", "histTex", "texel", "thr", "decay", "warm"}},
    {"copy.glsl", {"inputTexture", "maxUV"}},
};

class ProgramInterfaceTest : public GlTest, public ::testing::WithParamInterface<ProgramInterface> {};

TEST_P(ProgramInterfaceTest, LinksAndUsesEveryUniform) {
  // The pre-filter is compiled with the disc it shares with the main program.
  const bool lowpass = std::string_view(GetParam().file) == "inertia_lowpass.glsl";
  // Only the low-pass pre-filter and the motion-writing mask get defines; every other program
  // compiles with an empty define string.
  Pass pass(GetParam().file, lowpass                  ? kyx::InertiaStage::ProgramDefines()
                             : GetParam().withMotion ? kyx::MotionStage::MaskProgramDefines()
                                                     : std::string());
  ASSERT_TRUE(pass.linked()) << pass.log();
  // EXPECT rather than ASSERT, so every missing uniform is reported with its name, not just the
  // first.
  for (const char* name : GetParam().uniforms) EXPECT_TRUE(pass.HasUniform(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(AnalysisPrograms, ProgramInterfaceTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramInterface>& info) {
                           // "field_stabiliser.glsl" -> "FieldStabiliser"
                           std::string name;
                           bool upper = true;
                           // Stops at the first '.', dropping the extension. Each '_' is skipped
                           // and capitalises the next character, so "physics_prep.glsl" becomes
                           // "PhysicsPrep" and "inertia_lowpass.glsl" becomes "InertiaLowpass".
                           for (const char* c = info.param.file; *c && *c != '.'; ++c) {
                             if (*c == '_') {
                               upper = true;
                               continue;
                             }
                             name += upper ? static_cast<char>(std::toupper(*c)) : *c;
                             upper = false;
                           }
                           return info.param.withMotion ? name + "WithMotion" : name;
                         });

}  // namespace
}  // namespace fieldtest
