// The keyboard model of `kyxhost live`, without a window: which parameter
// up/down choose, what left/right and reset make of its value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/kyxhost/live/ParameterStepper.h"

namespace {

using kyxhost::OptionElement;
using kyxhost::ParameterInfo;
using kyxhost::ParameterStepper;

// Builds a row whose display name equals its name and whose default is also the value the stepper
// starts from. Every row claims a range, and options and visibility default to none and visible.
ParameterInfo Row(unsigned index, const char* name, unsigned type, float value, float min, float max,
                  std::vector<OptionElement> options = {}, bool visible = true) {
  ParameterInfo p;
  p.index = index;
  p.name = name;
  p.displayName = name;
  p.type = type;
  p.defaultValue = value;
  p.min = min;
  p.max = max;
  p.hasRange = true;
  p.options = std::move(options);
  p.visible = visible;
  return p;
}

// A table with every kind the stepper meets, and the ones it leaves out.
std::vector<ParameterInfo> Table() {
  // Five of the eight rows are steppable, in index order Level, Mode, Count, Glow, Offset. Note is
  // text, Hidden is invisible and Flash is an event, so down from Level lands on Mode and five
  // downs wrap back to Level.
  return {
      Row(0, "Level", ffgl::FF_TYPE_STANDARD, 1.0f, 0.0f, 2.0f),
      Row(1, "Note", ffgl::FF_TYPE_TEXT, 0.0f, 0.0f, 1.0f),
      Row(2, "Mode", ffgl::FF_TYPE_OPTION, 0.0f, 0.0f, 2.0f, {{"Pass", 0.0f}, {"Solid", 1.0f}, {"Dirty", 2.0f}}),
      Row(3, "Hidden", ffgl::FF_TYPE_STANDARD, 0.5f, 0.0f, 1.0f, {}, false),
      Row(4, "Count", ffgl::FF_TYPE_INTEGER, 5.0f, 0.0f, 20.0f),
      Row(5, "Flash", ffgl::FF_TYPE_EVENT, 0.0f, 0.0f, 1.0f),
      Row(6, "Glow", ffgl::FF_TYPE_BOOLEAN, 0.0f, 0.0f, 1.0f),
      Row(7, "Offset", ffgl::FF_TYPE_XPOS, 0.3f, -1.0f, 1.0f),
  };
}

// u/d: up/down; l/r: left/right; L/R: with Shift; 0: reset.
struct Case {
  const char* what;
  const char* keys;
  const char* chosen;  // expected display name afterwards
  float value;         // its value
  bool lastChanged;    // what the last key answered (left, right, reset)
  // Expected ChosenText is the display name followed by the value with three decimals, a whole
  // integer, the option's label, or On/Off for a boolean.
  const char* text;
};

// Maps one key to one stepper call. u and d leave *changed untouched, so after a sequence it holds
// what the last left, right or reset answered, and other characters do nothing.
void Press(ParameterStepper& stepper, char key, bool* changed) {
  switch (key) {
    case 'u': stepper.ChoosePrevious(); break;
    case 'd': stepper.ChooseNext(); break;
    case 'l': *changed = stepper.Step(-1, false); break;
    case 'r': *changed = stepper.Step(+1, false); break;
    case 'L': *changed = stepper.Step(-1, true); break;
    case 'R': *changed = stepper.Step(+1, true); break;
    case '0': *changed = stepper.Reset(); break;
  }
}

TEST(ParameterStepper, KeysChooseAndChangeParameters) {
  const Case cases[] = {
      {"starts on the first steppable row", "", "Level", 1.0f, false, "Level 1.000"},
      {"down skips text, hidden and event rows", "d", "Mode", 0.0f, false, "Mode Pass"},
      {"down past the last wraps to the first", "ddddd", "Level", 1.0f, false, "Level 1.000"},
      {"up from the first wraps to the last", "u", "Offset", 0.3f, false, "Offset 0.300"},
      {"right moves a range by a hundredth of its span", "r", "Level", 1.02f, true, "Level 1.020"},
      {"Shift moves it by a tenth", "R", "Level", 1.2f, true, "Level 1.200"},
      {"left stops at the minimum", "llllllllllllllllllllllllllllllllllllllllllllllllllllllllllll", "Level", 0.0f, false, "Level 0.000"},
      {"right stops at the maximum", "RRRRRRRRRRRR", "Level", 2.0f, false, "Level 2.000"},
      {"a range below zero", "uLLLLLLLLl", "Offset", -1.0f, false, "Offset -1.000"},
      {"the grid counts from the minimum", "ur", "Offset", 0.32f, true, "Offset 0.320"},
      {"right steps to the next label", "dr", "Mode", 1.0f, true, "Mode Solid"},
      {"labels stop at the last", "drrrr", "Mode", 2.0f, false, "Mode Dirty"},
      {"labels stop at the first", "dl", "Mode", 0.0f, false, "Mode Pass"},
      {"an integer moves by one", "ddr", "Count", 6.0f, true, "Count 6"},
      {"an integer moves by ten with Shift, up to its maximum", "ddRR", "Count", 20.0f, true, "Count 20"},
      {"a boolean turns on with right", "dddr", "Glow", 1.0f, true, "Glow On"},
      {"a boolean already on stays on", "dddrr", "Glow", 1.0f, false, "Glow On"},
      {"and turns off with left", "dddrl", "Glow", 0.0f, true, "Glow Off"},
      {"reset puts the default back", "rrr0", "Level", 1.0f, true, "Level 1.000"},
      {"reset at the default changes nothing", "0", "Level", 1.0f, false, "Level 1.000"},
      {"a changed value stays when the choice moves on", "rrdu", "Level", 1.04f, true, "Level 1.040"},
      {"reset touches only the chosen row", "rrd0u", "Level", 1.04f, false, "Level 1.040"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh stepper per case, so no value or choice carries from one case into the next.
    ParameterStepper stepper(Table());
    bool changed = false;
    for (const char* key = c.keys; *key; ++key) Press(stepper, *key, &changed);
    EXPECT_EQ(stepper.Chosen().displayName, c.chosen);
    EXPECT_NEAR(stepper.ChosenValue(), c.value, 1e-6f);
    EXPECT_EQ(changed, c.lastChanged);
    EXPECT_EQ(stepper.ChosenText(), c.text);
  }
}

// SetValue takes the parameter's own index, not its place among steppable rows, and refuses rows
// the stepper skips. ChooseNext then lands on Mode, whose 2.0 shows as its label, and left steps
// it down to Solid.
TEST(ParameterStepper, CountsOnlySteppableRowsAndTakesValuesFromElsewhere) {
  ParameterStepper stepper(Table());
  EXPECT_EQ(stepper.Count(), 5u);
  EXPECT_TRUE(stepper.SetValue(2, 2.0f));
  EXPECT_FALSE(stepper.SetValue(1, 1.0f)) << "a text row is not steppable";
  stepper.ChooseNext();
  EXPECT_EQ(stepper.ChosenText(), "Mode Dirty");
  EXPECT_TRUE(stepper.Step(-1, false));
  EXPECT_EQ(stepper.ChosenText(), "Mode Solid");
}

// Level holds 0.333, between the grid values 0.32 and 0.34 of its 0.02 step. A step snaps to the
// neighbouring grid value in its direction rather than adding ±0.02, which would give 0.353 or
// 0.313.
TEST(ParameterStepper, AValueOffTheGridStepsToTheNeighbouringGridValues) {
  const struct {
    int direction;
    float expected;
  } cases[] = {{+1, 0.34f}, {-1, 0.32f}};
  for (const auto& c : cases) {
    ParameterStepper stepper(Table());
    ASSERT_TRUE(stepper.SetValue(0, 0.333f));
    EXPECT_TRUE(stepper.Step(c.direction, false));
    EXPECT_NEAR(stepper.ChosenValue(), c.expected, 1e-6f) << c.direction;
  }
}

// With only a text row there is nothing to choose. Choosing is ignored, Step and Reset answer
// false, and the text falls back to a fixed message instead of reading a row.
TEST(ParameterStepper, AnEmptyTableIgnoresEveryKey) {
  ParameterStepper stepper({Row(0, "Note", ffgl::FF_TYPE_TEXT, 0.0f, 0.0f, 1.0f)});
  EXPECT_TRUE(stepper.Empty());
  stepper.ChooseNext();
  stepper.ChoosePrevious();
  EXPECT_FALSE(stepper.Step(1, false));
  EXPECT_FALSE(stepper.Reset());
  EXPECT_EQ(stepper.ChosenText(), "no parameters");
}

}  // namespace
