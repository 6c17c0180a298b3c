// What a host reads and sets through plugMain: identity, capabilities, the
// parameter table, values and the answers to requests the plugin refuses.
#include <cstring>
#include <vector>

#include "plugin/PluginTestSupport.h"

namespace {

using kyxtest::PluginTest;

// One row of the expected table. The type is compared raw with what the host reads. Non-empty
// labels mark an option parameter: its range is not checked, and its labels must map to the values
// 0, 1, 2 and so on in order.
struct ExpectedParam {
  const char* name;
  const char* displayName;
  std::uint32_t type;
  float defaultValue;
  float min, max;
  std::vector<const char*> labels;
};

// Twelve labels, so Material's values run from 0 to 11, matching the max of 11 in its row.
const std::vector<const char*> kMaterials = {"None",    "Auto",     "Fragment", "Solid", "Leaf Paper", "Water",
                                             "Viscous", "Gas Fire", "Light",    "Sparks", "Sand Dust", "Digital"};

// Rows are in the plugin's parameter order, and ExpectTable compares them by index. So Scope is
// index 21, Matte is 25, and 26 is the first index past the end.
const std::vector<ExpectedParam> kTable = {
    {"Orb_X", "Orb X", 10, 0.5f, 0, 1, {}},
    {"Orb_Y", "Orb Y", 10, 0.5f, 0, 1, {}},
    {"Radius", "Radius", 10, 0.48f, 0.05f, 0.8f, {}},
    {"Refraction", "Refraction", 10, 0.6f, 0, 1, {}},
    {"Liquid", "Liquid", 10, 0.85f, 0, 1, {}},
    {"Speed", "Speed", 10, 0.5f, 0, 3, {}},
    {"Rim", "Rim", 10, 0.7f, 0, 1, {}},
    {"Hue", "Hue", 10, 0.6f, 0, 1, {}},
    {"Outside", "Outside", 10, 0.0f, 0, 1, {}},
    {"Volume_3D", "Volume 3D", 10, 0.0f, 0, 1, {}},
    {"Mix", "Mix", 10, 1.0f, 0, 1, {}},
    {"Motion_Mode", "Motion Mode", 11, 0, 0, 1, {"No Motion", "Motion"}},
    {"Motion", "Motion", 10, 1.0f, 0, 1, {}},
    {"Motion_Sens", "Motion Sens", 10, 0.6f, 0, 1, {}},
    {"Motion_Decay", "Motion Decay", 10, 0.92f, 0, 0.99f, {}},
    {"Debris", "Debris", 10, 0.35f, 0, 1, {}},
    {"Collide", "Collide", 10, 1.0f, 0, 1, {}},
    {"Ground", "Ground", 10, 1.0f, 0, 1, {}},
    {"Material", "Material", 11, 0, 0, 11, kMaterials},
    {"Edge_Smooth", "Edge Smooth", 10, 0.8f, 0, 1, {}},
    {"Inertia", "Inertia", 10, 1.0f, 0, 2, {}},
    {"Scope", "Scope", 11, 1, 0, 1, {"Full Frame", "Person"}},
    {"Mask_Source", "Mask Source", 11, 0, 0, 1, {"Alpha (KyxAlpha)", "Luma Key"}},
    {"Luma_Key", "Luma Key", 10, 0.12f, 0, 1, {}},
    {"Render_Scale", "Render Scale", 11, 0, 0, 3, {"Auto", "Full", "75%", "50%"}},
    {"Matte", "Matte", 11, 0, 0, 1, {"From Input", "Person (auto)"}},
};

// On a count mismatch the size check returns from this void function. SCOPED_TRACE names the row
// in any later failure. Every parameter must be visible. Range parameters must report no options,
// and option parameters are checked only by their labels and values.
void ExpectTable(const std::vector<kyxhost::ParameterInfo>& params) {
  ASSERT_EQ(params.size(), kTable.size());
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    const auto& want = kTable[i];
    const auto& got = params[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.displayName, want.displayName);
    EXPECT_EQ(got.type, want.type);
    EXPECT_FLOAT_EQ(got.defaultValue, want.defaultValue);
    EXPECT_TRUE(got.visible);
    if (want.labels.empty()) {
      EXPECT_TRUE(got.hasRange);
      EXPECT_FLOAT_EQ(got.min, want.min);
      EXPECT_FLOAT_EQ(got.max, want.max);
      EXPECT_TRUE(got.options.empty());
    } else {
      ASSERT_EQ(got.options.size(), want.labels.size());
      for (std::size_t e = 0; e < want.labels.size(); ++e) {
        EXPECT_EQ(got.options[e].label, want.labels[e]);
        EXPECT_FLOAT_EQ(got.options[e].value, static_cast<float>(e));
      }
    }
  }
}

// Checks the identity and capabilities as the host library parsed them, then reads the raw info
// record through a direct FF_GET_INFO call to check its fixed-size fields byte for byte.
TEST_F(PluginTest, IdentityAndCapabilities) {
  const auto& id = library_->Identity();
  EXPECT_EQ(id.uniqueId, "Q7ZP");
  EXPECT_EQ(id.name, "Kyx Moonpearl");
  EXPECT_EQ(id.apiMajor, 2u);
  EXPECT_EQ(id.apiMinor, 1u);
  EXPECT_EQ(id.type, ffgl::FF_EFFECT);
  EXPECT_EQ(id.pluginMajor, 1u);
  EXPECT_EQ(id.pluginMinor, 0u);
  EXPECT_EQ(id.description, "");
  EXPECT_EQ(id.about, "");
  const auto& caps = library_->Capabilities();
  EXPECT_TRUE(caps.setTime);
  EXPECT_EQ(caps.minInputs, 1u);
  EXPECT_EQ(caps.maxInputs, 1u);
  EXPECT_FALSE(caps.topLeftOrientation);

  // The name field is 16 bytes, not terminated, zero-padded after the 13 characters.
  auto* info = static_cast<const ffgl::PluginInfoStruct*>(library_->Call(ffgl::FF_GET_INFO, ffgl::MixedUInt(0)).PointerValue);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::memcmp(info->PluginUniqueID, "Q7ZP", 4), 0);
  // The three pad bytes are written into the literal, so comparing 16 bytes checks the padding as
  // well as the name.
  EXPECT_EQ(std::memcmp(info->PluginName, "Kyx Moonpearl\0\0\0", 16), 0);
}

// Parameter queries work on the library alone, before any instance exists, and an instance must
// report the same table.
TEST_F(PluginTest, ParameterTableIsTheSameWithAndWithoutAnInstance) {
  ExpectTable(library_->ReadParameters());
  auto instance = Instantiate(32, 32);
  ASSERT_NE(instance, nullptr);
  ExpectTable(instance->ReadParameters());
}

// Plain values are stored as sent, even outside their declared range (Radius 5 against a max of
// 0.8). An option value beyond its labels (Render_Scale 7 or -1, Material 12, Matte 2) is stored
// as 0. Scope 0.6 lies between its labels and is kept as sent. The display text is the stored
// value with six decimals.
TEST_F(PluginTest, ValuesAreStoredAsSentAndOptionsFallBackToTheFirstLabel) {
  auto instance = Instantiate(32, 32);
  ASSERT_NE(instance, nullptr);
  const struct {
    const char* name;
    float sent;
    float stored;
    const char* text;
  } cases[] = {
      {"Speed", 2.5f, 2.5f, "2.500000"},      {"Radius", 5.0f, 5.0f, "5.000000"},
      {"Render_Scale", 3.0f, 3.0f, "3.000000"}, {"Render_Scale", 7.0f, 0.0f, "0.000000"},
      {"Render_Scale", -1.0f, 0.0f, "0.000000"}, {"Material", 2.0f, 2.0f, "2.000000"},
      {"Material", 12.0f, 0.0f, "0.000000"},    {"Scope", 0.6f, 0.6f, "0.600000"},
      {"Matte", 1.0f, 1.0f, "1.000000"},        {"Matte", 2.0f, 0.0f, "0.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.sent));
    // Looked up by name, so the cases do not depend on the table order.
    const int index = library_->FindParameter(c.name);
    ASSERT_GE(index, 0);
    // The set reports success even for values that are then stored as 0.
    EXPECT_EQ(instance->SetParameter(index, c.sent), ffgl::kSuccess);
    EXPECT_FLOAT_EQ(instance->GetParameter(index), c.stored);
    EXPECT_EQ(instance->DisplayText(index), c.text);
  }
}

// Each bad request gets the failure answer its kind uses: kFail for value answers, a null pointer
// for text answers, and 0 for counts.
TEST_F(PluginTest, RequestsOutsideTheListOrWithoutRecordsFailWithoutHarm) {
  auto instance = Instantiate(32, 32);
  ASSERT_NE(instance, nullptr);
  using namespace ffgl;
  // 26 is one past the last index, Matte at 25.
  EXPECT_EQ(instance->SetParameter(26u, 1.0f), kFail);
  EXPECT_EQ(instance->Call(FF_GET_PARAMETER, MixedUInt(26)).UIntValue, kFail);
  EXPECT_EQ(instance->Call(FF_GET_PARAMETER_DISPLAY, MixedUInt(99)).PointerValue, nullptr);
  EXPECT_EQ(library_->Call(FF_GET_PARAMETER_NAME, MixedUInt(26)).PointerValue, nullptr);
  EXPECT_EQ(library_->Call(FF_GET_PARAMETER_DEFAULT, MixedUInt(1000)).UIntValue, kFail);
  EXPECT_EQ(library_->Call(FF_GET_NUM_PARAMETER_ELEMENTS, MixedUInt(26)).UIntValue, 0u);

  // Requests whose input is a record answer failure for a null one.
  for (FFUInt32 code : {FF_SET_PARAMETER, FF_SET_TIME, FF_SET_BEAT_INFO, FF_SET_HOST_INFO, FF_RESIZE,
                        FF_GET_PARAMETER_EVENTS, FF_PROCESS_OPENGL})
    EXPECT_EQ(instance->Call(code, MixedPointer(nullptr)).UIntValue, kFail) << code;
  // The library answers these requests without an instance, so they go through library_.
  for (FFUInt32 code : {FF_GET_RANGE, FF_GET_PARAMETER_DISPLAY_NAME, FF_GET_PARAMETER_GROUP,
                        FF_GET_PARAMETER_ELEMENT_VALUE, FF_INSTANTIATE_GL})
    EXPECT_EQ(library_->Call(code, MixedPointer(nullptr)).UIntValue, kFail) << code;
  EXPECT_EQ(library_->Call(FF_GET_PARAMETER_ELEMENT_NAME, MixedPointer(nullptr)).PointerValue, nullptr);

  // Instance requests without an instance.
  for (FFUInt32 code : {FF_SET_PARAMETER, FF_GET_PARAMETER, FF_PROCESS_OPENGL, FF_DEINSTANTIATE_GL, FF_SET_TIME,
                        FF_GET_INPUT_STATUS, FF_CONNECT, FF_RESIZE})
    EXPECT_EQ(library_->Call(code, MixedUInt(0), nullptr).UIntValue, kFail) << code;

  // FreeFrame 1 codes, unsupported requests and unknown codes.
  for (FFUInt32 code : {1u, 3u, 11u, 12u, 14u, 42u, 99u, 1000u})
    EXPECT_EQ(library_->Call(code, MixedUInt(0)).UIntValue, kFail) << code;
  // Top-left texture orientation is not a capability of this plugin: enabling it fails, and
  // querying it answers 0, just as the unknown code 77 does.
  EXPECT_EQ(instance->Call(FF_ENABLE_PLUGIN_CAP, MixedUInt(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION)).UIntValue, kFail);
  EXPECT_EQ(library_->Call(FF_GET_PLUGIN_CAPS, MixedUInt(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION)).UIntValue, 0u);
  EXPECT_EQ(library_->Call(FF_GET_PLUGIN_CAPS, MixedUInt(77)).UIntValue, 0u);

  // The plugin takes exactly one input, so only index 0 has a status, and index 1 fails.
  EXPECT_EQ(instance->Call(FF_GET_INPUT_STATUS, MixedUInt(0)).UIntValue, 1u);
  EXPECT_EQ(instance->Call(FF_GET_INPUT_STATUS, MixedUInt(1)).UIntValue, kFail);
}

TEST_F(PluginTest, DisplayNameCopiesAtMostTheBufferWithoutTerminator) {
  char buffer[8];
  std::memset(buffer, '#', sizeof(buffer));
  // Requests the name of Scope, index 21, with room for 3 bytes in an 8-byte buffer filled with
  // '#'.
  ffgl::GetParameterDisplayNameStruct request{21 /* Scope */, buffer, 3};
  EXPECT_EQ(library_->Call(ffgl::FF_GET_PARAMETER_DISPLAY_NAME, ffgl::MixedPointer(&request)).UIntValue,
            ffgl::kSuccess);
  // Only the 3 bytes fit, and no terminator is written, so the fourth byte is still '#'.
  EXPECT_EQ(std::string(buffer, 8), "Sco#####");
  // Index 26 is past the table, so the request fails even with room in the buffer.
  ffgl::GetParameterDisplayNameStruct past{26, buffer, 8};
  EXPECT_EQ(library_->Call(ffgl::FF_GET_PARAMETER_DISPLAY_NAME, ffgl::MixedPointer(&past)).UIntValue, ffgl::kFail);
}

}  // namespace
