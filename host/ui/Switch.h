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

  // How far a finger slides sideways before the switch follows it rather than flips on release.
  static constexpr double kSlideDistance = 8;

 protected:
  // A tap flips the switch; a slide turns it the way the finger went. Either
  // reports once, on release, and only when the value changed.
  void beginTracking(Point p) override {
    startX_ = p.x;
    startOn_ = on_;
    slid_ = false;
  }
  void continueTracking(Point p) override {
    if (p.x - startX_ > kSlideDistance || startX_ - p.x > kSlideDistance) slid_ = true;
    if (slid_) on_ = p.x > startX_;
  }
  void endTracking(Point p, bool inside) override {
    continueTracking(p);
    if (!slid_ && inside) on_ = !startOn_;
    if (on_ != startOn_) sendActionsForControlEvents(ControlEventValueChanged);
  }
  void cancelTracking() override { on_ = startOn_; }

 private:
  bool on_ = false;
  bool startOn_ = false, slid_ = false;
  double startX_ = 0;
};

}  // namespace vl
