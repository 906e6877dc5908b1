#pragma once
// A single tap: the finger comes up without having strayed far. The targets
// hear of it once, in the state Ended, with the touch still reported.

#include "host/ui/GestureRecognizer.h"

namespace vl {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  // How far, in points, the finger may move before it is no tap.
  static constexpr double kAllowableMovement = 10;

 protected:
  void began(Point p) override;
  void moved(Point p) override;
  void ended() override;
};

}  // namespace vl
