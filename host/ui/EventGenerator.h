#pragma once
// A finger for tests, scripts and the simulator: touches land on whatever
// view is under them (hit-testing from the root of the given view's tree),
// and go to the gesture recognisers of that view and of its superviews.
// Between the steps of a drag the run loop's clock moves on: exactly, with a
// manual clock (running what falls due), or in real time otherwise.

#include <cstdint>
#include <vector>

#include "host/ui/Geometry.h"

namespace vl {

class GestureRecognizer;
class RunLoop;
class View;

class EventGenerator {
 public:
  explicit EventGenerator(RunLoop& loop);
  EventGenerator();  // on the main run loop

  // A finger down and up at `p`, in `view`'s coordinates. False when no view
  // that takes touches is there.
  bool tap(View& view, Point p);
  // Down at `from`, then `steps` moves evenly spaced up to `to`, each after
  // `seconds / steps` have passed, then up at `to`. False as for `tap`.
  bool drag(View& view, Point from, Point to, int steps, double seconds);

  // The pieces. Points are in the coordinates of the view given to touchDown.
  bool touchDown(View& view, Point p);
  void touchMove(Point p);
  void touchUp();
  // Lets `micros` pass on the run loop's clock.
  void wait(std::int64_t micros);

  // The view the current (or last) touch landed on.
  View* touchedView() const { return hit_; }

 private:
  RunLoop& loop_;
  View* reference_ = nullptr;  // the view touch points are given in
  View* root_ = nullptr;
  View* hit_ = nullptr;
  std::vector<GestureRecognizer*> recognizers_;
};

}  // namespace vl
