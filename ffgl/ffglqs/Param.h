// Host parameters: a name (also the GLSL uniform name), a display name, a
// kind and a float value stored exactly as the host sends it (hosts read back
// what they set); what the effect uses is that value clamped to the range.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGL.h"

namespace ffglqs {

class Param {
 public:
  Param(std::string name, ffgl::FFUInt32 type, float defaultValue)
      : name_(std::move(name)), displayName_(name_), type_(type), default_(defaultValue),
        value_(defaultValue) {}
  virtual ~Param() = default;

  const std::string& GetName() const { return name_; }
  const std::string& GetDisplayName() const { return displayName_; }
  void SetDisplayName(std::string displayName) { displayName_ = std::move(displayName); }
  ffgl::FFUInt32 GetType() const { return type_; }
  float GetDefault() const { return default_; }
  float GetValue() const { return value_; }
  // The value the effect works with: the stored value inside [min, max].
  float GetUsedValue() const;
  virtual void SetValue(float value) { value_ = value; }
  void ResetToDefault() { SetValue(default_); }

  virtual float GetMin() const { return 0.0f; }
  virtual float GetMax() const { return 1.0f; }
  virtual std::size_t GetElementCount() const { return 0; }
  virtual const std::string* GetElementName(std::size_t) const { return nullptr; }

 protected:
  void StoreValue(float value) { value_ = value; }

 private:
  std::string name_;
  std::string displayName_;
  ffgl::FFUInt32 type_;
  float default_;
  float value_;
};

class ParamRange : public Param {
 public:
  struct Range {
    float min;
    float max;
  };
  ParamRange(std::string name, float defaultValue, Range range)
      : Param(std::move(name), ffgl::FF_TYPE_STANDARD, defaultValue), range_(range) {}
  static std::shared_ptr<ParamRange> Create(std::string name, float defaultValue, Range range) {
    return std::make_shared<ParamRange>(std::move(name), defaultValue, range);
  }
  float GetMin() const override { return range_.min; }
  float GetMax() const override { return range_.max; }

 private:
  Range range_;
};

// An option holds the chosen label's index as a float; element values are the
// indices 0, 1, 2 …
class ParamOption : public Param {
 public:
  ParamOption(std::string name, std::vector<std::string> labels, std::size_t defaultIndex)
      : Param(std::move(name), ffgl::FF_TYPE_OPTION, static_cast<float>(defaultIndex)),
        labels_(std::move(labels)) {
    SetValue(GetDefault());
  }
  static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> labels,
                                             std::size_t defaultIndex) {
    return std::make_shared<ParamOption>(std::move(name), std::move(labels), defaultIndex);
  }

  // Keeps the float when its whole part names a label; anything else (past the
  // last label, negative, not a number) stores 0 and makes the first label
  // current, so the current label is always a valid index.
  void SetValue(float value) override;
  std::size_t GetCurrentIndex() const { return current_; }

  float GetMin() const override { return 0.0f; }
  float GetMax() const override {
    return labels_.empty() ? 0.0f : static_cast<float>(labels_.size() - 1);
  }
  std::size_t GetElementCount() const override { return labels_.size(); }
  const std::string* GetElementName(std::size_t i) const override {
    return i < labels_.size() ? &labels_[i] : nullptr;
  }

 private:
  std::vector<std::string> labels_;
  std::size_t current_ = 0;
};

}  // namespace ffglqs
