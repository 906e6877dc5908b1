#pragma once

#include "host/ui/Control.h"
#include "host/ui/Motion.h"

namespace vl {

// An on/off switch.
class Switch : public Control {
 public:
  static constexpr double kWidth = 51, kHeight = 31;

  explicit Switch(Rect frame = {0, 0, kWidth, kHeight}) : Control(frame) {}
  std::string_view className() const override { return "Switch"; }
  bool isOn() const { return on_; }
  // Sends nothing: only a user's flip (toggle) reports a change. A new value
  // read in shows at once; the same one leaves a slide under way alone.
  void setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    knob_ = {};
  }
  void toggle() {
    turn(!on_);
    sendActionsForControlEvents(ControlEventValueChanged);
  }
  // Where the knob is shown now: 0 off, 1 on; it slides when a user turns the switch.
  double knobPosition() const { return knob_.between(knobFrom_, on_ ? 1 : 0); }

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
    if (slid_) turn(p.x > startX_);
  }
  void endTracking(Point p, bool inside) override {
    continueTracking(p);
    if (!slid_ && inside) turn(!startOn_);
    if (on_ != startOn_) sendActionsForControlEvents(ControlEventValueChanged);
  }
  void cancelTracking() override { turn(startOn_); }

 private:
  // The knob slides from where it is shown to the new side.
  void turn(bool on) {
    if (on == on_) return;
    knobFrom_ = knobPosition();
    on_ = on;
    knob_ = Motion::begin(Motion::kSwitch);
  }

  Motion knob_;
  double knobFrom_ = 0;
  bool on_ = false;
  bool startOn_ = false, slid_ = false;
  double startX_ = 0;
};

}  // namespace vl
