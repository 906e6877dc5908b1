/*
 * Drives the pan's states from finger moves, with no minimum distance.
 */
#include "host/ui/PanGestureRecognizer.h"

namespace vl {

void PanGestureRecognizer::began(Point) {}

void PanGestureRecognizer::moved(Point) {
  setState(state() == GestureRecognizerState::Possible ? GestureRecognizerState::Began
                                                      : GestureRecognizerState::Changed);
}

void PanGestureRecognizer::ended() {
  // Still Possible means the finger never moved, so the pan fails.
  if (state() != GestureRecognizerState::Began && state() != GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  // Dropped first, so the state never becomes Ended with touches still held.
  dropTouches();
  setState(GestureRecognizerState::Ended);
}

}  // namespace vl
