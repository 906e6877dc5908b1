#pragma once

#include <algorithm>

#include "host/ui/Control.h"

namespace vl {

// A horizontal slider between two bounds.
class Slider : public Control {
 public:
  using Control::Control;
  std::string_view className() const override { return "Slider"; }
  float minimumValue() const { return min_; }
  float maximumValue() const { return max_; }
  void setMinimumValue(float v) { min_ = v; setValue(value_); }
  void setMaximumValue(float v) { max_ = v; setValue(value_); }
  float value() const { return value_; }
  // Moves the thumb, within the bounds; sends nothing.
  void setValue(float v) { value_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_)); }
  // A user's drag to `v`: moves and reports.
  void slide(float v) {
    setValue(v);
    sendActionsForControlEvents(ControlEventValueChanged);
  }

 private:
  float min_ = 0, max_ = 1, value_ = 0;
};

}  // namespace vl
