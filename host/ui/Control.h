#pragma once
// A view that reports user actions to targets. Targets are not owned: a
// target removes itself (removeTarget) before it goes.

#include <functional>
#include <vector>

#include "host/ui/View.h"

namespace vl {

enum ControlEvents : unsigned {
  ControlEventTouchDown = 1u << 0,
  ControlEventTouchUpInside = 1u << 6,
  ControlEventValueChanged = 1u << 12,
  // A drag on the control ended: the finger lifted, or the gesture was cancelled.
  ControlEventEditingDidEnd = 1u << 18,
};

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;
  using View::View;
  std::string_view className() const override { return "Control"; }

  void addTarget(const void* target, Action action, unsigned events);
  void removeTarget(const void* target);
  void sendActionsForControlEvents(unsigned events);

  bool enabled() const { return enabled_; }

  // A finger on the control: touch-down when it lands, touch-up-inside when it
  // comes up within the control. Kinds of control add what they do in the
  // tracking members.
  bool takesTouches() const override { return enabled_; }
  void touchBegan(Point p) override;
  void touchMoved(Point p) override;
  void touchEnded(Point p) override;
  void touchCancelled() override;

 protected:
  virtual void beginTracking(Point p) { (void)p; }
  virtual void continueTracking(Point p) { (void)p; }
  virtual void endTracking(Point p, bool inside) { (void)p, (void)inside; }
  virtual void cancelTracking() {}

 private:
  struct Target {
    const void* target;
    Action action;
    unsigned events;
  };
  std::vector<Target> targets_;
  bool enabled_ = true;
  bool tracking_ = false;
};

}  // namespace vl
