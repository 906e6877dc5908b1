/*
 * Turns a finger's touches into tracking calls and events for the registered targets. tracking_
 * links the steps: moves, ends and cancels count only after a touch has begun.
 */
#include "host/ui/Control.h"

namespace vl {

void Control::addTarget(const void* target, Action action, unsigned events) {
  targets_.push_back({target, std::move(action), events});
}

void Control::removeTarget(const void* target) {
  // Removes every registration of the target, whatever its events.
  std::erase_if(targets_, [target](const Target& t) { return t.target == target; });
}

void Control::sendActionsForControlEvents(unsigned events) {
  // A copy: an action may add or remove targets.
  std::vector<Target> now = targets_;
  for (const Target& t : now)
    if (t.events & events) t.action(*this);
}

void Control::touchBegan(Point p) {
  tracking_ = true;
  sendActionsForControlEvents(ControlEventTouchDown);
  beginTracking(p);
}

void Control::touchMoved(Point p) {
  if (tracking_) continueTracking(p);
}

void Control::touchEnded(Point p) {
  if (!tracking_) return;
  tracking_ = false;
  const bool inside = bounds().contains(p);
  // Tracking ends before the actions run, so they see the control's final state.
  endTracking(p, inside);
  if (inside) sendActionsForControlEvents(ControlEventTouchUpInside);
}

void Control::touchCancelled() {
  if (!tracking_) return;
  tracking_ = false;
  // A cancelled touch sends no touch-up-inside.
  cancelTracking();
}

}  // namespace vl
