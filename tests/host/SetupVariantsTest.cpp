// The parameter list and program flags that Setup gives effects built with
// other arguments than Moonpearl's: make3D, an effect that handles motion
// itself, and the two other mask kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/FXBase.h"

namespace {

// A test-only effect: one own parameter, optionally its own "Motion_Sens",
// then Setup with the given arguments.
class SetupProbe : public kyx::FXBase {
 public:
  // Own parameters are added before Setup, so they come first in the list and Setup appends its
  // shared parameters after them; every case relies on that order.
  SetupProbe(bool ownMotionSens, int make3D, int autoMaterial, int maskKind) {
    AddParam(ffglqs::ParamRange::Create("Amount", 0.5f, {0.0f, 1.0f}));
    // The cases expect an existing Motion_Sens to make Setup leave out its motion group and
    // reveal, and this parameter keeps its own default of 0.25 rather than the group's 0.6.
    if (ownMotionSens) AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.25f, {0.0f, 1.0f}));
    Setup("void main() { fragColor = texture(inputTexture, fxUV); }\n", make3D, autoMaterial, maskKind);
  }
};

// One expected parameter slot: the internal name, the name shown to the host, and a default that
// is compared exactly as a float.
struct Expected {
  const char* name;
  const char* display;
  float defaultValue;
};

struct SetupCase {
  const char* label;
  bool ownMotionSens;
  int make3D, autoMaterial, maskKind;
  std::vector<Expected> params;
  bool motionReveal;  // motion field, reveal and FX_MOTION_REVEAL
  // autoMaterial as Features() reports it. The cases expect it held in 0..9, so 12 is stored as 9
  // and -2 as 0.
  int storedAutoMaterial;
};

// The four motion parameters Setup adds, in this order, when the effect has no Motion_Sens of its
// own.
const std::vector<Expected> kMotionGroup = {
    {"Motion_Mode", "Motion Mode", 0.0f}, {"Motion", "Motion", 1.0f},
    {"Motion_Sens", "Motion Sens", 0.6f}, {"Motion_Decay", "Motion Decay", 0.92f}};

// The eleven parameters that end every list. Only two defaults vary: maskKind 1 expects
// Mask_Source 1, and maskKind 2 expects Scope 0.
std::vector<Expected> Tail(float scope, float maskSource) {
  return {{"Debris", "Debris", 0.35f},         {"Collide", "Collide", 1.0f},  {"Ground", "Ground", 1.0f},
          {"Material", "Material", 0.0f},      {"Edge_Smooth", "Edge Smooth", 0.8f},
          {"Inertia", "Inertia", 1.0f},        {"Scope", "Scope", scope},
          {"Mask_Source", "Mask Source", maskSource}, {"Luma_Key", "Luma Key", 0.12f},
          {"Render_Scale", "Render Scale", 0.0f},      {"Matte", "Matte", 0.0f}};
}

// Concatenates the parts in order, so each case reads as the sections of its parameter list.
std::vector<Expected> Join(std::vector<std::vector<Expected>> parts) {
  std::vector<Expected> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Expected kAmount{"Amount", "Amount", 0.5f};

TEST(SetupVariants, ParameterListDefaultsAndFlags) {
  const SetupCase cases[] = {
      {"make3D places Studio_3D after the motion group", false, 1, 3, 0,
       Join({{kAmount}, kMotionGroup, {{"Studio_3D", "Studio 3D", 0.0f}}, Tail(1.0f, 0.0f)}), true, 3},
      {"own Motion_Sens: no motion group, no reveal", true, 0, 5, 0,
       Join({{kAmount, {"Motion_Sens", "Motion Sens", 0.25f}}, Tail(1.0f, 0.0f)}), false, 5},
      {"own Motion_Sens with make3D", true, 7, 0, 0,
       Join({{kAmount, {"Motion_Sens", "Motion Sens", 0.25f}, {"Studio_3D", "Studio 3D", 0.0f}}, Tail(1.0f, 0.0f)}),
       false, 0},
      {"maskKind 1 keys by luma", false, 0, 12, 1, Join({{kAmount}, kMotionGroup, Tail(1.0f, 1.0f)}), true, 9},
      {"maskKind 2 is a full-frame effect", false, 0, -2, 2, Join({{kAmount}, kMotionGroup, Tail(0.0f, 0.0f)}), true,
       0},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.label);
    SetupProbe effect(c.ownMotionSens, c.make3D, c.autoMaterial, c.maskKind);
    // On a count mismatch the ASSERT leaves the test, so the loop below never indexes past the
    // effect's parameters.
    ASSERT_EQ(effect.GetNumParams(), c.params.size());
    for (std::size_t i = 0; i < c.params.size(); ++i) {
      const ffglqs::Param* param = effect.GetParamInfo(i);
      EXPECT_EQ(param->GetName(), c.params[i].name) << i;
      EXPECT_EQ(param->GetDisplayName(), c.params[i].display) << i;
      EXPECT_EQ(param->GetDefault(), c.params[i].defaultValue) << c.params[i].name;
    }
    const kyx::EffectFeatures& fx = effect.Features();
    EXPECT_EQ(fx.motion, c.motionReveal);
    EXPECT_EQ(fx.reveal, c.motionReveal);
    EXPECT_EQ(fx.autoMaterial, c.storedAutoMaterial);
    const std::string& text = effect.FragmentText();
    // Any nonzero make3D counts as on, so the case with 7 still expects FX_MAKE_3D 1.
    const std::string make3D = std::string("#define FX_MAKE_3D ") + (c.make3D != 0 ? "1" : "0") + "\n";
    const std::string reveal = std::string("#define FX_MOTION_REVEAL ") + (c.motionReveal ? "1" : "0") + "\n";
    EXPECT_NE(text.find(make3D), std::string::npos) << make3D;
    EXPECT_NE(text.find(reveal), std::string::npos) << reveal;
  }
}

}  // namespace
