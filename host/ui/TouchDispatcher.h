#pragma once
// Where one touch goes, and who follows it: the dispatch half of the touch path
// (the finger that makes touches is `EventGenerator`). A touch is hit-tested
// and delivered as on the device: to the gesture recognisers of the view it
// lands on and of its superviews first, then to the nearest view that takes
// touches (a control, a table cell), which follows it itself until it ends.
// A recogniser that recognises its gesture cancels the view's touch. A finger
// that moves more than a few points, mostly up or down, inside a scroll view
// with content to move scrolls it instead, and the touch the views had is
// cancelled.
//
// Touches go either into a view's tree (points in that view's coordinates) or
// onto the screen (points in screen coordinates), where the parts drawn over
// the pages (dialog, keyboard, composer, navigation bar: the application's
// `ScreenParts`) come first and the key window's top page after them. While a
// dialog or presented screen covers the page, a touch that misses its parts
// lands nowhere, on the screen or in the page's tree alike. A drawn part acts
// only on a touch that ends on it.

#include <optional>
#include <string>
#include <vector>

#include "host/ui/Geometry.h"
#include "host/ui/ScreenParts.h"

namespace vl {

class GestureRecognizer;
class ScrollView;
class View;

class TouchDispatcher {
 public:
  // A touch begins at `p`, in `view`'s coordinates; later points are in them
  // too. False when no view that takes touches is there.
  bool touchDown(View& view, Point p);
  // The same on the screen, in screen points. False when nothing there takes touches.
  bool touchDownOnScreen(Point p);
  void touchMove(Point p);
  void touchUp();
  // The finger is taken away rather than lifted: recognisers and the view that
  // followed it are cancelled, and nothing acts as on a release.
  void touchCancel();

  // A mouse wheel over `p` (screen points): scrolls the scroll view under it by
  // `dy` (positive moves the content up). False when nothing there scrolls.
  bool scrollOnScreen(Point p, double dy);
  // The same within `view`'s tree, at `p` in its coordinates.
  bool scroll(View& view, Point p, double dy);

  // What is drawn over the pages now; empty when nothing is registered.
  static ScreenParts::Cover cover();

  // The view the current (or last) touch landed on; none when it landed on a drawn part.
  View* touchedView() const { return hit_; }
  // What the touch landed on, for a report: the drawn part's name, else the view's class.
  const std::string& touchedName() const { return touchedName_; }
  // Whether the current (or last) touch scrolled.
  bool scrolled() const { return scrolling_; }
  // Whether anything took the last touch: a recogniser recognised it, a view
  // followed it to its end, it scrolled, or a drawn part acted.
  bool handled() const { return handled_; }

 private:
  void reset();
  bool begin(View& root, Point rootPoint);
  Point toRoot(Point p) const;
  // The key window's top page (or root controller's view), if any.
  static View* screenPage();
  void cancelResponder();
  bool recognised() const;

  View* reference_ = nullptr;  // the view touch points are given in (none: the screen)
  Point screenOrigin_;         // where the root lies on the screen, for screen touches
  View* root_ = nullptr;
  View* hit_ = nullptr;
  View* responder_ = nullptr;  // the view that follows the touch, captured when it begins
  ScrollView* scroller_ = nullptr;
  std::vector<GestureRecognizer*> recognizers_;
  std::optional<std::string> part_;  // the drawn part the touch began on
  std::string touchedName_;
  Point start_, last_;               // in the root's coordinates (the screen's, on a part)
  bool scrolling_ = false, down_ = false, handled_ = false;
  double scrollStartOffset_ = 0, scrollStartY_ = 0;
};

}  // namespace vl
