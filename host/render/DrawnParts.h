#pragma once
// The parts of the screen drawn without views, where the screen draws them:
// the frontmost dialog's buttons, its keyboard's keys and the bar above them,
// a presented composer's buttons, the navigation bar's back and right buttons.
// Touches on the screen find them through the event generator. Each part's
// action is meant for a touch that ends now: the list is taken afresh for
// every touch, as the screen may have changed.

#include "host/ui/ScreenParts.h"

namespace vl {

class DrawnParts final : public ScreenParts {
 public:
  static const DrawnParts& shared();
  Cover cover() const override;
};

}  // namespace vl
