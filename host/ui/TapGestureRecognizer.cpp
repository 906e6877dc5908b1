/*
 * A tap wins by elimination: straying fails it, and a lift while still Possible ends it.
 */
#include "host/ui/TapGestureRecognizer.h"

#include <cmath>

namespace vl {

void TapGestureRecognizer::began(Point) {}

void TapGestureRecognizer::moved(Point p) {
  if (state() != GestureRecognizerState::Possible) return;
  Point s = startPoint();
  // 6 across and 8 down make exactly 10, which passes.
  if (std::hypot(p.x - s.x, p.y - s.y) > kAllowableMovement) setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::ended() {
  if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Ended);
}

}  // namespace vl
