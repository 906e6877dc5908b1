#include "host/ui/Control.h"

namespace vl {

void Control::addTarget(const void* target, Action action, unsigned events) {
  targets_.push_back({target, std::move(action), events});
}

void Control::removeTarget(const void* target) {
  std::erase_if(targets_, [target](const Target& t) { return t.target == target; });
}

void Control::sendActionsForControlEvents(unsigned events) {
  // A copy: an action may add or remove targets.
  std::vector<Target> now = targets_;
  for (const Target& t : now)
    if (t.events & events) t.action(*this);
}

}  // namespace vl
