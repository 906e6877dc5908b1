#pragma once

#include "host/ui/Control.h"

namespace vl {

// An on/off switch.
class Switch : public Control {
 public:
  static constexpr double kWidth = 51, kHeight = 31;

  explicit Switch(Rect frame = {0, 0, kWidth, kHeight}) : Control(frame) {}
  std::string_view className() const override { return "Switch"; }
  bool isOn() const { return on_; }
  // Sends nothing: only a user's flip (toggle) reports a change.
  void setOn(bool on) { on_ = on; }
  void toggle() {
    on_ = !on_;
    sendActionsForControlEvents(ControlEventValueChanged);
  }

 private:
  bool on_ = false;
};

}  // namespace vl
