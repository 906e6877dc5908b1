/*
 * Routes one touch at a time through state kept between calls. A press clears the last touch,
 * finds a drawn part or a hit view, and captures the recognisers, responder and scroller from
 * there upwards. Moves and the release go to those captured, not to whatever lies under the finger
 * by then. The captured pointers are raw, so the live tree is searched for views by address, as
 * handlers may have rebuilt it.
 */
#include "host/ui/TouchDispatcher.h"

#include <cmath>

#include "host/ui/Application.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/NavigationController.h"
#include "host/ui/ScrollView.h"
#include "host/ui/View.h"

namespace vl {

namespace {

// Compares addresses and never dereferences `v`, so it may be asked about a view already
// destroyed.
bool inTree(const View* root, const View* v) {
  if (root == v) return true;
  for (const auto& sub : root->subviews())
    if (inTree(sub.get(), v)) return true;
  return false;
}

bool isRecognised(GestureRecognizerState s) {
  return s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed ||
         s == GestureRecognizerState::Ended;
}

// Returns a copy, as touchUp passes a temporary cover that is gone before the part is used. Where
// parts overlap, the first listed wins.
std::optional<ScreenPart> partAt(const ScreenParts::Cover& cover, Point p) {
  for (const ScreenPart& part : cover.parts)
    if (part.frame.contains(p)) return part;
  return std::nullopt;
}

}  // namespace

View* TouchDispatcher::screenPage() {
  Window* window = Application::shared().keyWindow();
  ViewController* root = window ? window->rootViewController() : nullptr;
  if (!root) return window;
  if (auto* navigation = dynamic_cast<NavigationController*>(root)) {
    ViewController* top = navigation->topViewController();
    return top ? &top->view() : nullptr;
  }
  return &root->view();
}

ScreenParts::Cover TouchDispatcher::cover() {
  const ScreenParts* parts = Application::shared().screenParts();
  return parts ? parts->cover() : ScreenParts::Cover{};
}

// Points come in the reference view's coordinates or the screen's. With the page at y 64, a screen
// touch at y 100 is y 36 in the root.
Point TouchDispatcher::toRoot(Point p) const {
  if (reference_) return reference_->convertPoint(p, root_);
  return {p.x - screenOrigin_.x, p.y - screenOrigin_.y};
}

bool TouchDispatcher::begin(View& root, Point rootPoint) {
  root_ = &root;
  // Touches land where things are drawn: lay out first, as drawing does.
  root.layoutIfNeeded();
  hit_ = root.hitTest(rootPoint);
  if (!hit_) return false;
  touchedName_ = hit_->className();
  down_ = true;
  start_ = last_ = rootPoint;
  // Climbing from the hit view puts the deepest view's recognisers first, and keeps the nearest
  // responder and the nearest scroll view with something to scroll.
  for (View* v = hit_; v; v = v->superview()) {
    for (auto& r : v->gestureRecognizers()) recognizers_.push_back(r.get());
    if (!responder_ && v->takesTouches()) responder_ = v;
    if (auto* s = dynamic_cast<ScrollView*>(v); s && !scroller_ && s->canScroll()) scroller_ = s;
  }
  for (GestureRecognizer* r : recognizers_) r->touchBegan(root_, rootPoint);
  if (responder_) responder_->touchBegan(root_->convertPoint(rootPoint, responder_));
  return true;
}

bool TouchDispatcher::touchDown(View& view, Point p) {
  reset();
  reference_ = &view;
  View* root = view.rootView();
  // The page on the screen is out of reach under a dialog or a presented screen.
  if (root == screenPage() && cover().modal) return false;
  return begin(*root, view.convertPoint(p, root));
}

bool TouchDispatcher::touchDownOnScreen(Point p) {
  reset();
  ScreenParts::Cover over = cover();
  if (auto part = partAt(over, p)) {
    part_ = part->name;
    touchedName_ = part->name;
    down_ = true;
    start_ = last_ = p;
    return true;
  }
  if (over.modal) return false;
  View* page = screenPage();
  if (!page) return false;
  // A page's view lies on the screen at its frame (below the bars).
  screenOrigin_ = page->frame().origin;
  return begin(*page, toRoot(p));
}

void TouchDispatcher::cancelResponder() {
  if (responder_) responder_->touchCancelled();
  responder_ = nullptr;
}

bool TouchDispatcher::recognised() const {
  for (GestureRecognizer* r : recognizers_)
    if (isRecognised(r->state())) return true;
  return false;
}

void TouchDispatcher::touchMove(Point p) {
  if (!down_) return;
  if (part_) {
    last_ = p;
    return;
  }
  if (!reference_ && screenPage() != root_) {  // the page went: so did the touch
    reset();
    return;
  }
  if (!inTree(root_, hit_)) {  // the views it landed on were rebuilt
    // These may be gone with their views, so they are dropped without a cancel. The scroller
    // stays, since it is looked up on its own below.
    recognizers_.clear();
    responder_ = nullptr;
    hit_ = nullptr;
  }
  Point rootPoint = toRoot(p);
  last_ = rootPoint;
  for (GestureRecognizer* r : recognizers_) r->touchMoved(rootPoint);
  if (recognised()) {
    handled_ = true;
    cancelResponder();
  }
  double dx = rootPoint.x - start_.x, dy = rootPoint.y - start_.y;
  // A mostly sideways move does not start a scroll: 20 across and 15 down fails the test, while an
  // even diagonal beyond the slop passes.
  if (!scrolling_ && scroller_ && inTree(root_, scroller_) && !recognised() &&
      std::abs(dy) > ScrollView::kScrollSlop && std::abs(dy) >= std::abs(dx)) {
    scrolling_ = handled_ = true;
    scrollStartOffset_ = scroller_->contentOffset().y;
    // Measured from here, not from the press, so the content does not jump by the slop. With
    // offset 40 taken over at y 110, a finger at y 90 gives 40 - (90 - 110) = 60.
    scrollStartY_ = rootPoint.y;
    cancelResponder();
  }
  if (scrolling_) {
    // The content follows the finger, from where scrolling took over.
    if (inTree(root_, scroller_)) scroller_->setContentOffset({0, scrollStartOffset_ - (rootPoint.y - scrollStartY_)});
    return;
  }
  if (responder_ && inTree(root_, responder_)) responder_->touchMoved(root_->convertPoint(rootPoint, responder_));
}

void TouchDispatcher::touchUp() {
  if (!down_) return;
  down_ = false;
  if (part_) {
    // The part acts on release inside, found afresh: what is drawn may have changed.
    if (auto part = partAt(cover(), last_); part && part->name == *part_ && part->action) {
      // Sliding from one part onto a part with another name triggers neither.
      handled_ = true;
      part->action();
    }
    return;
  }
  // A page that went may have taken root_ with it, so only the address is compared and nothing is
  // sent.
  if (!reference_ && screenPage() != root_) return;
  if (hit_ && !inTree(root_, hit_)) {
    recognizers_.clear();
    responder_ = nullptr;
  }
  // Moved into a local list, so that an action which starts a new touch, and so clears
  // recognizers_, does not upset the loops.
  std::vector<GestureRecognizer*> recognizers = std::move(recognizers_);
  recognizers_.clear();
  for (GestureRecognizer* r : recognizers) r->touchEnded();
  // Recognisers finish before the responder hears of the release, so a tap decided only now still
  // cancels the view's touch.
  for (GestureRecognizer* r : recognizers)
    if (isRecognised(r->state())) {
      handled_ = true;
      cancelResponder();
    }
  if (responder_ && inTree(root_, responder_)) {
    handled_ = true;
    responder_->touchEnded(root_->convertPoint(last_, responder_));
  }
  responder_ = nullptr;
}

void TouchDispatcher::touchCancel() {
  if (!down_) return;
  down_ = false;
  if (part_) return;  // a drawn part acts only on a release
  if (!reference_ && screenPage() != root_) return;
  std::vector<GestureRecognizer*> recognizers = std::move(recognizers_);
  recognizers_.clear();
  if (hit_ && inTree(root_, hit_))
    for (GestureRecognizer* r : recognizers) r->touchCancelled();
  // A responder out of the tree may be destroyed, so it is forgotten without a call.
  if (responder_ && !inTree(root_, responder_)) responder_ = nullptr;
  cancelResponder();
}

bool TouchDispatcher::scroll(View& view, Point p, double dy) {
  View* root = view.rootView();
  if (root == screenPage() && cover().modal) return false;
  root->layoutIfNeeded();
  // A scroll view with nothing to scroll is passed over, so the wheel reaches an outer one.
  for (View* v = root->hitTest(view.convertPoint(p, root)); v; v = v->superview())
    if (auto* s = dynamic_cast<ScrollView*>(v); s && s->canScroll()) {
      s->scrollBy(dy);
      return true;
    }
  return false;
}

bool TouchDispatcher::scrollOnScreen(Point p, double dy) {
  if (ScreenParts::Cover over = cover(); over.modal || partAt(over, p)) return false;
  View* page = screenPage();
  if (!page) return false;
  return scroll(*page, {p.x - page->frame().x(), p.y - page->frame().y()}, dy);
}

// Runs at each new press, not after a release, so the last touch's outcome can still be read. It
// sends no cancel.
void TouchDispatcher::reset() {
  reference_ = nullptr;
  screenOrigin_ = {};
  root_ = hit_ = responder_ = nullptr;
  scroller_ = nullptr;
  recognizers_.clear();
  part_.reset();
  touchedName_.clear();
  start_ = last_ = {};
  scrolling_ = down_ = handled_ = false;
  scrollStartOffset_ = scrollStartY_ = 0;
}

}  // namespace vl
