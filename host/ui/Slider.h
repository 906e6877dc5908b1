#pragma once

#include <algorithm>
#include <cmath>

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
  // Moves the thumb, within the bounds; sends nothing. A value that is no
  // number (a damaged settings file can hold one) puts the thumb at the start.
  void setValue(float v) {
    value_ = std::isnan(v) ? std::min(min_, max_) : std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  }
  // A user's drag to `v`: moves and reports.
  void slide(float v) {
    setValue(v);
    sendActionsForControlEvents(ControlEventValueChanged);
  }
  // The value at `x` along the track (the slider's width).
  float valueAt(double x) const {
    double f = std::clamp(x / std::max(1.0, bounds().width()), 0.0, 1.0);
    return static_cast<float>(min_ + f * (max_ - min_));
  }

 protected:
  // The thumb goes where the finger is, and follows it; each change is reported.
  void beginTracking(Point p) override { follow(p); }
  void continueTracking(Point p) override { follow(p); }
  void endTracking(Point p, bool) override { follow(p); }

 private:
  void follow(Point p) {
    float v = valueAt(p.x);
    if (v != value_) slide(v);
  }

  float min_ = 0, max_ = 1, value_ = 0;
};

}  // namespace vl
