// The keyboard model of `kyxhost live`: one chosen parameter at a time, moved
// through the plugin's table with up/down and changed with left/right. Only
// the values live here; the caller sends every change to the plugin (8).
//
// Up and down wrap around the list, so any parameter is a few presses away
// from either end. Left and right stop at the ends of a range or of an option
// list: a value never jumps from its maximum back to its minimum. A range
// moves to the next point of a grid of a hundredth of its span (a tenth with
// `coarse`) counted from the minimum; an integer by 1 (10 coarse); an option
// by one label in table order; a boolean turns off (left) or on (right).
// Reset puts the chosen parameter back to its default.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxhost {

class ParameterStepper {
 public:
  // Takes the steppable rows of `table` (visible ones of the kinds a slider,
  // a switch or a menu shows; text, file, buffer and event rows are left out)
  // at their defaults. The first one is chosen.
  explicit ParameterStepper(const std::vector<ParameterInfo>& table);

  bool Empty() const { return rows_.empty(); }
  std::size_t Count() const { return rows_.size(); }
  std::size_t ChosenPosition() const { return chosen_; }  // 0-based among the steppable rows
  const ParameterInfo& Chosen() const { return rows_[chosen_]; }
  float ChosenValue() const { return values_[chosen_]; }

  // Records a value the plugin was given from elsewhere (the command line);
  // false when `index` is no steppable row.
  bool SetValue(unsigned index, float value);
  // The current value of the row with plugin index `index` (its default if
  // it is not steppable).
  float Value(unsigned index) const;

  void ChooseNext();      // down
  void ChoosePrevious();  // up
  // Left (-1) and right (+1). True when the value changed, so the caller
  // sends it on.
  bool Step(int direction, bool coarse);
  bool Reset();

  // "Radius 0.300", "Material Leaf Paper", "Studio 3D Off": the display
  // name (the name when there is none) and the value as a person reads it.
  std::string ChosenText() const;

 private:
  std::vector<ParameterInfo> rows_;
  std::vector<float> values_;
  std::size_t chosen_ = 0;
};

// The value of `p` as a person reads it: the option label, On/Off, a whole
// number for an integer, else three decimals.
std::string ParameterValueText(const ParameterInfo& p, float value);

}  // namespace kyxhost
