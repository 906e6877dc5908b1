#pragma once
// A drag: Began at the finger's first move, Changed at each move after it,
// and Ended when the finger comes up, by which time no touch is reported.
// A finger that comes up without moving makes no pan.

#include "host/ui/GestureRecognizer.h"

namespace vl {

class PanGestureRecognizer : public GestureRecognizer {
 protected:
  void began(Point p) override;
  void moved(Point p) override;
  void ended() override;
};

}  // namespace vl
