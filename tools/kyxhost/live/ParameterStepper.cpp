/*
 * Keeps a working copy of the steppable rows of a plugin's parameter table, one value per row, and
 * changes the chosen row's value one key press at a time. The constructor fills rows_ and values_
 * together so they stay parallel, and chosen_ indexes both. SetValue and Value find a row by its
 * plugin index with a linear search. Step picks the rule by type: an option moves to a neighbour
 * of the nearest option, a boolean jumps to 0 or 1, and anything else goes through StepRange.
 * ParameterValueText turns a value into the text that ChosenText shows.
 */
#include "tools/kyxhost/live/ParameterStepper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kyxhost {
namespace {

// Only visible rows of the listed numeric kinds qualify, plus option rows that have at least one
// option. An option row with an empty list is left out because NearestOption and StepOption both
// read options[0].
bool IsSteppable(const ParameterInfo& p) {
  if (!p.visible) return false;
  switch (p.type) {
    case ffgl::FF_TYPE_BOOLEAN:
    case ffgl::FF_TYPE_RED:
    case ffgl::FF_TYPE_GREEN:
    case ffgl::FF_TYPE_BLUE:
    case ffgl::FF_TYPE_XPOS:
    case ffgl::FF_TYPE_YPOS:
    case ffgl::FF_TYPE_STANDARD:
    case ffgl::FF_TYPE_INTEGER:
    case ffgl::FF_TYPE_HUE:
    case ffgl::FF_TYPE_SATURATION:
    case ffgl::FF_TYPE_BRIGHTNESS:
    case ffgl::FF_TYPE_ALPHA:
      return true;
    case ffgl::FF_TYPE_OPTION:
      return !p.options.empty();
    default:
      return false;
  }
}

// The element whose value is nearest to `value` (the first of equals).
std::size_t NearestOption(const ParameterInfo& p, float value) {
  // Starts at element 0 and takes a later one only when it is strictly nearer, so ties keep the
  // earlier one. With option values 0, 1, 2 and value 1.4 it returns 1. The list must not be
  // empty.
  std::size_t best = 0;
  for (std::size_t i = 1; i < p.options.size(); ++i)
    if (std::fabs(p.options[i].value - value) < std::fabs(p.options[best].value - value)) best = i;
  return best;
}

// Moves one place from the nearest option and clamps to the list. Stepping right at the last
// option therefore returns the same value, and Step reports no change.
float StepOption(const ParameterInfo& p, float value, int direction) {
  long last = static_cast<long>(p.options.size()) - 1;
  long next = std::clamp(static_cast<long>(NearestOption(p, value)) + direction, 0L, last);
  return p.options[static_cast<std::size_t>(next)].value;
}

// Min and max are ordered first, so a table that gives them swapped still clamps correctly. An
// integer row rounds the current value and then adds 1 or 10: 3.6 stepped right with coarse gives
// 14, then clamped to the range.
float StepRange(const ParameterInfo& p, float value, int direction, bool coarse) {
  float low = std::min(p.min, p.max), high = std::max(p.min, p.max);
  if (p.type == ffgl::FF_TYPE_INTEGER) {
    float next = std::round(value) + static_cast<float>(direction * (coarse ? 10 : 1));
    return std::clamp(next, low, high);
  }
  float span = high - low;
  // A zero or NaN span leaves the value as it is; the negated test also catches NaN.
  if (!(span > 0.0f)) return value;
  float step = span / (coarse ? 10.0f : 100.0f);
  // To the neighbouring point of the grid that starts at the minimum, so that
  // values read 0.310 and not 0.30999 after a few presses. The slack keeps a
  // value that sits on the grid but for rounding from counting as off it.
  constexpr float kSlack = 1e-3f;
  // Example with low 0, high 1 and a fine step of 0.01. Value 0.305 has position 30.5. Right:
  // floor(30.501) + 1 = 31, giving 0.31. Left: ceil(30.499) - 1 = 30, giving 0.30.
  float position = (value - low) / step;
  float next = direction > 0 ? std::floor(position + kSlack) + 1.0f : std::ceil(position - kSlack) - 1.0f;
  return std::clamp(low + next * step, low, high);
}

}  // namespace

// Rows keep table order, and each value starts at the row's default.
ParameterStepper::ParameterStepper(const std::vector<ParameterInfo>& table) {
  for (const ParameterInfo& p : table) {
    if (!IsSteppable(p)) continue;
    rows_.push_back(p);
    values_.push_back(p.defaultValue);
  }
}

bool ParameterStepper::SetValue(unsigned index, float value) {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].index == index) return values_[i] = value, true;
  return false;
}

float ParameterStepper::Value(unsigned index) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].index == index) return values_[i];
  return 0.0f;
}

void ParameterStepper::ChooseNext() {
  // Wraps from the last row back to the first.
  if (!rows_.empty()) chosen_ = (chosen_ + 1) % rows_.size();
}

void ParameterStepper::ChoosePrevious() {
  // Adding the size before subtracting keeps the unsigned arithmetic from going below zero. With 5
  // rows, position 0 goes to 4.
  if (!rows_.empty()) chosen_ = (chosen_ + rows_.size() - 1) % rows_.size();
}

bool ParameterStepper::Step(int direction, bool coarse) {
  if (rows_.empty() || direction == 0) return false;
  // Only the sign counts, so a direction of 3 steps once.
  direction = direction > 0 ? 1 : -1;
  const ParameterInfo& p = rows_[chosen_];
  float& value = values_[chosen_];
  float next = value;
  if (p.type == ffgl::FF_TYPE_OPTION)
    next = StepOption(p, value, direction);
  else if (p.type == ffgl::FF_TYPE_BOOLEAN)
    next = direction > 0 ? 1.0f : 0.0f;
  else
    next = StepRange(p, value, direction, coarse);
  // An exact comparison: a clamp at either end returns the same value, so pressing past a limit
  // sends nothing to the plugin.
  if (next == value) return false;
  value = next;
  return true;
}

bool ParameterStepper::Reset() {
  // False when there are no rows or the value already equals the default, so the caller has
  // nothing to send.
  if (rows_.empty() || values_[chosen_] == rows_[chosen_].defaultValue) return false;
  values_[chosen_] = rows_[chosen_].defaultValue;
  return true;
}

std::string ParameterStepper::ChosenText() const {
  if (rows_.empty()) return "no parameters";
  const ParameterInfo& p = rows_[chosen_];
  return (p.displayName.empty() ? p.name : p.displayName) + " " + ParameterValueText(p, values_[chosen_]);
}

std::string ParameterValueText(const ParameterInfo& p, float value) {
  // An option value that lies between entries still reads as the nearest label. A boolean reads On
  // above 0.5.
  if (p.type == ffgl::FF_TYPE_OPTION && !p.options.empty()) return p.options[NearestOption(p, value)].label;
  if (p.type == ffgl::FF_TYPE_BOOLEAN) return value > 0.5f ? "On" : "Off";
  char text[32];
  if (p.type == ffgl::FF_TYPE_INTEGER)
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
  else
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  return text;
}

}  // namespace kyxhost
