/*
 * Tests how the parameter classes store values: an option's float and label index, a range's
 * unclamped value, and the display text the plugin base formats from a float parameter. A small
 * plugin with one settable value drives the display checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ffgl/FFGLPlugin.h"
#include "ffgl/ffglqs/Param.h"

namespace {

using ffglqs::ParamOption;

struct OptionCase {
  float sent;
  float stored;
  std::size_t current;
};

class OptionStoring : public ::testing::TestWithParam<OptionCase> {};

// A value from 0 up to, but not including, the label count is kept as sent, with its whole part as
// the index (2.7 keeps 2.7 and gives index 2); negative, NaN, infinite or too-large values reset
// to 0.
TEST_P(OptionStoring, KeepsTheFloatOnlyWhenItsWholePartNamesALabel) {
  ParamOption option("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0);
  option.SetValue(GetParam().sent);
  EXPECT_FLOAT_EQ(option.GetValue(), GetParam().stored);
  EXPECT_EQ(option.GetCurrentIndex(), GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(
    Values, OptionStoring,
    ::testing::Values(OptionCase{3.0f, 3.0f, 3}, OptionCase{2.7f, 2.7f, 2}, OptionCase{0.4f, 0.4f, 0},
                      OptionCase{3.99f, 3.99f, 3}, OptionCase{4.0f, 0.0f, 0}, OptionCase{7.0f, 0.0f, 0},
                      OptionCase{-0.5f, 0.0f, 0}, OptionCase{-3.0f, 0.0f, 0},
                      OptionCase{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0},
                      OptionCase{std::numeric_limits<float>::infinity(), 0.0f, 0},
                      OptionCase{1e30f, 0.0f, 0}));

TEST(OptionParameter, DefaultIsTheLabelIndexAndElementsAreTheLabels) {
  ParamOption option("Scope", {"Full Frame", "Person"}, 1);
  EXPECT_FLOAT_EQ(option.GetDefault(), 1.0f);
  EXPECT_FLOAT_EQ(option.GetValue(), 1.0f);
  EXPECT_EQ(option.GetElementCount(), 2u);
  EXPECT_EQ(*option.GetElementName(0), "Full Frame");
  // An index past the last label yields null rather than a name.
  EXPECT_EQ(option.GetElementName(2), nullptr);
}

// A value outside the declared 0..3 range is kept as sent, −4 included.
TEST(RangeParameter, StoresTheValueAsSentWithoutClamping) {
  ffglqs::ParamRange speed("Speed", 0.5f, {0.0f, 3.0f});
  speed.SetValue(2.5f);
  EXPECT_FLOAT_EQ(speed.GetValue(), 2.5f);
  speed.SetValue(-4.0f);
  EXPECT_FLOAT_EQ(speed.GetValue(), -4.0f);
}

// A plugin object with a fixed value list, enough to format display text.
class ValuePlugin : public CFFGLPlugin {
 public:
  // The only parameter reads back whatever was last set, so the display test can put any float
  // through it.
  float value = 0.0f;
  std::size_t GetNumParams() const override { return 1; }
  ffgl::FFResult InitGL(const ffgl::FFGLViewportStruct*) override { return ffgl::kSuccess; }
  ffgl::FFResult DeInitGL() override { return ffgl::kSuccess; }
  ffgl::FFResult ProcessOpenGL(ffgl::ProcessOpenGLStruct*) override { return ffgl::kSuccess; }
  ffgl::FFResult SetFloatParameter(std::size_t, float v) override {
    value = v;
    return ffgl::kSuccess;
  }
  float GetFloatParameter(std::size_t) const override { return value; }
};

// The float is printed with six decimals and cut to 16 characters: 123456789 is stored as the
// float 123456792, and 1e20 keeps only its first 16 digits. An index past GetNumParams gives null.
TEST(DisplayText, SixDecimalsCutToSixteenCharacters) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {2.0f, "2.000000"},
      {0.12f, "0.120000"},
      {-1.5f, "-1.500000"},
      {123456789.0f, "123456792.000000"},
      {1e20f, "1000000020040877"},
  };
  ValuePlugin plugin;
  for (const auto& c : cases) {
    plugin.value = c.value;
    EXPECT_STREQ(plugin.GetParameterDisplay(0), c.text) << c.value;
  }
  EXPECT_EQ(plugin.GetParameterDisplay(1), nullptr);
}

}  // namespace
