/*
 * Builds taps and drags from the dispatcher's down, move and up. Each gesture starts with a touch
 * down; when that returns false, nothing more is sent, not even an up. Taps by name or dialog
 * index end as a screen tap at the middle of the drawn part's frame.
 */
#include "host/ui/EventGenerator.h"

#include "host/foundation/RunLoop.h"
#include "host/ui/Application.h"
#include "host/ui/View.h"

namespace vl {

EventGenerator::EventGenerator(RunLoop& loop) : loop_(loop) {}
EventGenerator::EventGenerator() : EventGenerator(RunLoop::main()) {}

void EventGenerator::wait(std::int64_t micros) {
  if (micros <= 0) return;
  // With a real clock the condition never holds, so only the time limit ends the run.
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

bool EventGenerator::tap(View& view) { return tap(view, {view.bounds().midX(), view.bounds().midY()}); }

bool EventGenerator::tapOnScreen(Point p) {
  if (!touchDownOnScreen(p)) return false;
  touchUp();
  return true;
}

namespace {
template <class Down>
bool dragWith(EventGenerator& finger, Down down, Point from, Point to, int steps, double seconds) {
  if (!down()) return false;
  steps = steps < 1 ? 1 : steps;
  // Cut to whole microseconds: 0.1 s in 3 steps waits 33333 each time.
  const auto stepMicros = static_cast<std::int64_t>(seconds * 1e6 / steps);
  for (int k = 1; k <= steps; ++k) {
    finger.wait(stepMicros);
    double f = static_cast<double>(k) / steps;
    // From x 0 to 100 in 4 steps the moves go to 25, 50, 75 and 100, so none repeats the starting
    // point.
    finger.touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  finger.touchUp();
  return true;
}
}  // namespace

bool EventGenerator::drag(View& view, Point from, Point to, int steps, double seconds) {
  return dragWith(*this, [&] { return touchDown(view, from); }, from, to, steps, seconds);
}

bool EventGenerator::dragOnScreen(Point from, Point to, int steps, double seconds) {
  return dragWith(*this, [&] { return touchDownOnScreen(from); }, from, to, steps, seconds);
}

bool EventGenerator::tapPart(const std::string& name) {
  // The first part of that name decides. The landing is checked after the tap, so false can also
  // mean that something else received it.
  for (const ScreenPart& part : TouchDispatcher::cover().parts)
    if (part.name == name) return tapOnScreen({part.frame.midX(), part.frame.midY()}) && touchedName() == name;
  return false;
}

bool EventGenerator::tapDialogButton(long index) {
  AlertView* dialog = Application::shared().frontmostAlert();
  if (!dialog || index < 0 || index >= static_cast<long>(dialog->buttonTitles().size())) return false;
  return tapPart(ScreenPart::button(dialog->buttonTitles()[static_cast<std::size_t>(index)]));
}

}  // namespace vl
