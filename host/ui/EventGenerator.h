#pragma once
// A finger for tests, scripts, the simulator and the host program's commands:
// it makes touches (taps, drags in steps, a wheel's scroll, a touch on a drawn
// part asked for by name) and hands them to its `TouchDispatcher`, the one
// way touches reach views and the parts drawn without them.
//
// Between the steps of a drag the run loop's clock moves on: exactly, with a
// manual clock (running what falls due), or in real time otherwise.

#include <cstdint>
#include <string>

#include "host/ui/Geometry.h"
#include "host/ui/TouchDispatcher.h"

namespace vl {

class RunLoop;
class View;

class EventGenerator {
 public:
  explicit EventGenerator(RunLoop& loop);
  EventGenerator();  // on the main run loop

  // A finger down and up at `p`, in `view`'s coordinates. False when no view
  // that takes touches is there.
  bool tap(View& view, Point p);
  // The same in the middle of `view`.
  bool tap(View& view);
  // Down at `from`, then `steps` moves evenly spaced up to `to`, each after
  // `seconds / steps` have passed, then up at `to`. False as for `tap`.
  bool drag(View& view, Point from, Point to, int steps, double seconds);
  // The same on the screen, in screen points. False when nothing there takes touches.
  bool tapOnScreen(Point p);
  bool dragOnScreen(Point from, Point to, int steps, double seconds);
  // Taps the middle of the drawn part of that name ("Back", "Button \"OK\"",
  // "Key 5"). False when none is drawn, or the touch landed on something else
  // (a part drawn over it).
  bool tapPart(const std::string& name);
  // Taps the frontmost dialog's button `index` (as in its `buttonTitles`) by
  // its drawn part. False when no dialog has that button, or as for `tapPart`.
  bool tapDialogButton(long index);

  // The pieces, as `TouchDispatcher` takes them. Points are in the coordinates
  // of the view given to touchDown (the screen's, after touchDownOnScreen).
  bool touchDown(View& view, Point p) { return dispatcher_.touchDown(view, p); }
  bool touchDownOnScreen(Point p) { return dispatcher_.touchDownOnScreen(p); }
  void touchMove(Point p) { dispatcher_.touchMove(p); }
  void touchUp() { dispatcher_.touchUp(); }
  void touchCancel() { dispatcher_.touchCancel(); }
  bool scrollOnScreen(Point p, double dy) { return dispatcher_.scrollOnScreen(p, dy); }
  bool scroll(View& view, Point p, double dy) { return dispatcher_.scroll(view, p, dy); }

  // Lets `micros` pass on the run loop's clock.
  void wait(std::int64_t micros);

  // What became of the current (or last) touch; see `TouchDispatcher`.
  View* touchedView() const { return dispatcher_.touchedView(); }
  const std::string& touchedName() const { return dispatcher_.touchedName(); }
  bool scrolled() const { return dispatcher_.scrolled(); }
  bool handled() const { return dispatcher_.handled(); }

 private:
  RunLoop& loop_;
  TouchDispatcher dispatcher_;
};

}  // namespace vl
