#include "host/ui/EventGenerator.h"

#include "host/foundation/RunLoop.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/View.h"

namespace vl {

EventGenerator::EventGenerator(RunLoop& loop) : loop_(loop) {}
EventGenerator::EventGenerator() : EventGenerator(RunLoop::main()) {}

bool EventGenerator::touchDown(View& view, Point p) {
  recognizers_.clear();
  reference_ = &view;
  root_ = view.rootView();
  Point rootPoint = view.convertPoint(p, root_);
  hit_ = root_->hitTest(rootPoint);
  if (!hit_) return false;
  for (View* v = hit_; v; v = v->superview())
    for (auto& r : v->gestureRecognizers()) recognizers_.push_back(r.get());
  for (GestureRecognizer* r : recognizers_) r->touchBegan(root_, rootPoint);
  return true;
}

void EventGenerator::touchMove(Point p) {
  if (!reference_) return;
  Point rootPoint = reference_->convertPoint(p, root_);
  for (GestureRecognizer* r : recognizers_) r->touchMoved(rootPoint);
}

void EventGenerator::touchUp() {
  for (GestureRecognizer* r : recognizers_) r->touchEnded();
  recognizers_.clear();
}

void EventGenerator::wait(std::int64_t micros) {
  if (micros <= 0) return;
  if (loop_.usesManualClock())
    loop_.advance(micros);
  else
    loop_.runUntil([] { return false; }, micros);
}

bool EventGenerator::tap(View& view, Point p) {
  if (!touchDown(view, p)) return false;
  touchUp();
  return true;
}

bool EventGenerator::drag(View& view, Point from, Point to, int steps, double seconds) {
  if (!touchDown(view, from)) return false;
  steps = steps < 1 ? 1 : steps;
  const auto stepMicros = static_cast<std::int64_t>(seconds * 1e6 / steps);
  for (int k = 1; k <= steps; ++k) {
    wait(stepMicros);
    double f = static_cast<double>(k) / steps;
    touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  touchUp();
  return true;
}

}  // namespace vl
