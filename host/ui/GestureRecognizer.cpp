/*
 * Follows one touch from began through moves to ended or cancelled, handing each step but a cancel
 * to the subclass's hooks, which may change the state through `setState`. A non-empty `touches_`
 * marks a touch being followed: once a subclass drops it, later calls do nothing until the next
 * `touchBegan`.
 */
#include "host/ui/GestureRecognizer.h"

#include "host/ui/View.h"

namespace vl {

void GestureRecognizer::addTarget(const void* target, Action action) {
  targets_.push_back({target, std::move(action)});
}

void GestureRecognizer::removeTarget(const void* target) {
  // Removes every action registered for this target, not just one.
  std::erase_if(targets_, [target](const Target& t) { return t.target == target; });
}

Point GestureRecognizer::convert(Point rootPoint, const View* view) const {
  if (!root_ || !view) return rootPoint;
  return root_->convertPoint(rootPoint, view);
}

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const {
  return index < touches_.size() ? convert(touches_[index], view) : Point{};
}

// `last_` outlives the touch, so an action told of the end or a cancel can still ask where it was.
Point GestureRecognizer::locationInView(const View* view) const { return convert(last_, view); }

void GestureRecognizer::touchBegan(View* root, Point p) {
  root_ = root;
  state_ = GestureRecognizerState::Possible;
  touches_ = {p};
  start_ = last_ = p;
  began(p);
}

void GestureRecognizer::touchMoved(Point p) {
  if (touches_.empty()) return;
  touches_[0] = last_ = p;
  moved(p);
}

void GestureRecognizer::touchEnded() {
  if (touches_.empty()) return;
  // The hook runs before the touches are cleared, so it can still read them.
  ended();
  touches_.clear();
}

void GestureRecognizer::touchCancelled() {
  if (touches_.empty()) return;
  // Cleared first, so targets told of the cancel see no touches.
  touches_.clear();
  const bool underWay = state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed;
  setState(underWay ? GestureRecognizerState::Cancelled : GestureRecognizerState::Failed);
}

void GestureRecognizer::setState(GestureRecognizerState s) {
  state_ = s;
  if (s == GestureRecognizerState::Possible || s == GestureRecognizerState::Failed) return;
  // A copy: an action may add or remove targets.
  std::vector<Target> now = targets_;
  for (const Target& t : now) t.action(*this);
}

}  // namespace vl
