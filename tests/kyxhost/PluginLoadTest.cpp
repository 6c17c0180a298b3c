// Loading a plugin the way a host does, against the fixture plugin.
#include <gtest/gtest.h>

#include <vector>

#include "tests/kyxhost/KyxhostTestSupport.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace {

using kyxhost::PluginLibrary;
using kyxhost_test::FixtureProbeHandle;

// Loads the fixture from the path given at build time, then initialises it and reads its identity
// and parameter table.
std::unique_ptr<PluginLibrary> LoadFixture(std::string* error) {
  return PluginLibrary::Load(KYXHOST_FIXTURE_PLUGIN, error);
}

// The identity fields come from the fixture's info and extended-info records. Capabilities come
// from its answers: set time supported, one input minimum and maximum, and every other capability
// unsupported, so the orientation flag is false.
TEST(KyxhostPluginLoad, ReadsIdentityAndCapabilities) {
  FixtureProbeHandle probe;
  ASSERT_TRUE(probe.Ok());
  std::string error;
  auto plugin = LoadFixture(&error);
  ASSERT_TRUE(plugin) << error;
  const kyxhost::PluginIdentity& id = plugin->Identity();
  EXPECT_EQ(id.uniqueId, "KxFx");
  EXPECT_EQ(id.name, "Kyx Fixture");
  EXPECT_EQ(id.apiMajor, 2u);
  EXPECT_EQ(id.apiMinor, 1u);
  EXPECT_EQ(id.type, ffgl::FF_EFFECT);
  EXPECT_TRUE(id.hasExtendedInfo);
  EXPECT_EQ(id.pluginMajor, 1u);
  EXPECT_EQ(id.pluginMinor, 3u);
  EXPECT_EQ(id.description, "Test fixture for kyxhost");
  EXPECT_EQ(id.about, "kyxhost tests");
  const kyxhost::PluginCapabilities& caps = plugin->Capabilities();
  EXPECT_TRUE(caps.setTime);
  EXPECT_EQ(caps.minInputs, 1u);
  EXPECT_EQ(caps.maxInputs, 1u);
  EXPECT_FALSE(caps.topLeftOrientation);
  // 34 carries the host's API version.
  EXPECT_EQ(probe->hostVersion[0], 2u);
  EXPECT_EQ(probe->hostVersion[1], 1u);
}

// Loading must make its calls in a fixed order, none of them tied to an instance.
TEST(KyxhostPluginLoad, CallsArriveInHostOrderWithoutInstance) {
  FixtureProbeHandle probe;
  ASSERT_TRUE(probe.Ok());
  std::string error;
  auto plugin = LoadFixture(&error);
  ASSERT_TRUE(plugin) << error;

  // Calls made once per library, followed by one fixed group of calls per parameter.
  std::vector<std::uint32_t> expected = {0, 34, 13, 10, 10, 10, 10, 4};
  for (std::uint32_t i = 0; i < kyxfixture::kParameterCount; ++i) {
    expected.insert(expected.end(), {5, 15, 6, 41, 31});
    // Only Mode is an option parameter: its three labels add one name-and-value pair each.
    if (i == kyxfixture::kMode)
      for (int e = 0; e < 3; ++e) expected.insert(expected.end(), {35, 36});
    expected.insert(expected.end(), {51, 45, 50});
  }
  EXPECT_EQ(probe.Calls(), expected);
  // Every load call is made before any instance exists, so no call may carry a handle.
  for (int i = 0; i < probe->callCount; ++i) EXPECT_EQ(probe->callInstances[i], nullptr) << "call " << i;
}

// Rows mirror the fixture's definitions. A group of "" stands for a parameter whose group query
// the fixture refuses, so the host keeps the parameter and leaves its group empty.
TEST(KyxhostPluginLoad, ReadsTheParameterTable) {
  FixtureProbeHandle probe;
  std::string error;
  auto plugin = LoadFixture(&error);
  ASSERT_TRUE(plugin) << error;
  const auto& table = plugin->Parameters();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kyxfixture::kParameterCount));

  struct Row {
    const char* name;
    const char* displayName;
    std::uint32_t type;
    float defaultValue, min, max;
    bool visible;
    const char* group;
  };
  const Row rows[] = {
      {"Red", "Red", ffgl::FF_TYPE_RED, 0.25f, 0.0f, 1.0f, true, "Colour"},
      {"Green", "Green", ffgl::FF_TYPE_GREEN, 0.5f, 0.0f, 1.0f, true, "Colour"},
      {"Blue", "Blue", ffgl::FF_TYPE_BLUE, 0.75f, 0.0f, 1.0f, true, "Colour"},
      {"Mode", "Mode", ffgl::FF_TYPE_OPTION, 0.0f, 0.0f, 2.0f, true, "Behaviour"},
      {"Gain_Level", "Gain Level", ffgl::FF_TYPE_STANDARD, 1.0f, 0.0f, 2.0f, true, ""},
      {"Hidden_Knob", "Hidden Knob", ffgl::FF_TYPE_STANDARD, 0.0f, 0.0f, 1.0f, false, ""},
  };
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(table[i].index, i);
    EXPECT_EQ(table[i].name, rows[i].name);
    EXPECT_EQ(table[i].displayName, rows[i].displayName);
    EXPECT_EQ(table[i].type, rows[i].type);
    EXPECT_EQ(table[i].defaultValue, rows[i].defaultValue);
    // The fixture answers the range query for every valid index, so every row has a range.
    EXPECT_TRUE(table[i].hasRange);
    EXPECT_EQ(table[i].min, rows[i].min);
    EXPECT_EQ(table[i].max, rows[i].max);
    EXPECT_EQ(table[i].visible, rows[i].visible);
    EXPECT_EQ(table[i].group, rows[i].group);
  }
  const auto& options = table[kyxfixture::kMode].options;
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0].label, "Pass");
  EXPECT_EQ(options[1].label, "Solid");
  EXPECT_EQ(options[2].label, "Dirty");
  // An option's value is its element number, so "Dirty" carries 2.0.
  EXPECT_EQ(options[2].value, 2.0f);
  EXPECT_TRUE(table[kyxfixture::kRed].options.empty());
}

// Matching ignores case and accepts either the internal name or the display name: "gain level" is
// the display name in lower case. Empty or unknown names give -1.
TEST(KyxhostPluginLoad, FindsParametersByNameOrDisplayName) {
  FixtureProbeHandle probe;
  std::string error;
  auto plugin = LoadFixture(&error);
  ASSERT_TRUE(plugin) << error;
  const std::pair<const char*, int> cases[] = {
      {"Red", 0},        {"Gain_Level", 4}, {"Gain Level", 4}, {"gain level", 4},
      {"GAIN_LEVEL", 4}, {"Mode", 3},       {"Missing", -1},   {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(plugin->FindParameter(c.first), c.second) << c.first;
}

// With no instances left, unloading must make exactly one call, deinitialise, which the probe
// shows by clearing prototypeAlive.
TEST(KyxhostPluginLoad, UnloadDeinitialisesLast) {
  FixtureProbeHandle probe;
  std::string error;
  auto plugin = LoadFixture(&error);
  ASSERT_TRUE(plugin) << error;
  EXPECT_TRUE(probe->prototypeAlive);
  probe.ClearCalls();
  plugin.reset();
  EXPECT_EQ(probe.Calls(), std::vector<std::uint32_t>{ffgl::FF_DEINITIALISE});
  EXPECT_FALSE(probe->prototypeAlive);
}

// Open only maps the library: no plugin calls and no table. Initialise then does the rest of the
// load steps.
TEST(KyxhostPluginLoad, OpenAloneCallsNothing) {
  FixtureProbeHandle probe;
  std::string error;
  auto plugin = PluginLibrary::Open(KYXHOST_FIXTURE_PLUGIN, &error);
  ASSERT_TRUE(plugin) << error;
  EXPECT_EQ(probe->callCount, 0);
  EXPECT_TRUE(plugin->Parameters().empty());
  EXPECT_NE(plugin->Symbol(kyxfixture::kProbeSymbol), nullptr);
  ASSERT_TRUE(plugin->Initialise(&error)) << error;
  EXPECT_EQ(plugin->Identity().uniqueId, "KxFx");
}

// Each case starts from a fresh probe with at most one refused code, so the message names the step
// that failed.
TEST(KyxhostPluginLoad, ReportsWhyALoadFails) {
  struct Case {
    const char* what;
    std::uint32_t failCode;  // kNoCode: none
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"missing file", kyxfixture::kNoCode, "/nonexistent/plugin.so", "cannot load plugin"},
      {"not a plugin", kyxfixture::kNoCode, "libm.so.6", "no plugMain"},
      {"no info record", ffgl::FF_GET_INFO, KYXHOST_FIXTURE_PLUGIN, "info record"},
      {"initialise refused", ffgl::FF_INITIALISE_V2, KYXHOST_FIXTURE_PLUGIN, "initialise"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureProbeHandle probe;
    ASSERT_TRUE(probe.Ok());
    if (c.failCode != kyxfixture::kNoCode) probe.FailCode(c.failCode);
    std::string error;
    auto plugin = PluginLibrary::Load(c.path, &error);
    EXPECT_FALSE(plugin);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A refused extended-info query returns a null record; loading still succeeds and reads the full
// parameter table.
TEST(KyxhostPluginLoad, MissingExtendedInfoIsNotFatal) {
  FixtureProbeHandle probe;
  probe.FailCode(ffgl::FF_GET_EXTENDED_INFO);
  std::string error;
  auto plugin = LoadFixture(&error);
  ASSERT_TRUE(plugin) << error;
  EXPECT_FALSE(plugin->Identity().hasExtendedInfo);
  EXPECT_EQ(plugin->Parameters().size(), static_cast<std::size_t>(kyxfixture::kParameterCount));
}

// The fixture throws out of plugMain when it gets throwCode; the host must turn that into kFail
// and an empty table instead of letting the exception escape.
TEST(KyxhostPluginLoad, ExceptionOutOfThePluginBecomesFailure) {
  FixtureProbeHandle probe;
  std::string error;
  auto plugin = LoadFixture(&error);
  ASSERT_TRUE(plugin) << error;
  probe->throwCode = ffgl::FF_GET_NUM_PARAMETERS;
  EXPECT_EQ(plugin->Call(ffgl::FF_GET_NUM_PARAMETERS, 0u).UIntValue, ffgl::kFail);
  EXPECT_TRUE(plugin->ReadParameters().empty());
  // The probe is global in the loaded library, so the throw code is cleared before the test ends,
  // and the calls that follow do not throw.
  probe->throwCode = kyxfixture::kNoCode;
}

}  // namespace
