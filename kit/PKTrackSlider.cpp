/*
 * Turns taps and drags into calls on the concrete slider and keeps the geometry those calls depend
 * on. Layout computes the track and travel rectangles, and valueAt and moveCursor then convert
 * between an x position and a fraction of the travel. Each touch that counts runs update first and
 * updateCursor second, so the cursor is placed from the value just set.
 */
#include "kit/PKTrackSlider.h"

#include "host/foundation/Coder.h"
#include "host/ui/PanGestureRecognizer.h"
#include "host/ui/Screen.h"
#include "host/ui/TapGestureRecognizer.h"

namespace vl {

namespace {
constexpr double kCursorTravelInset = 8;
}

PKTrackSlider::PKTrackSlider(Rect frame, std::unique_ptr<PKSliderCursor> cursor) : Control(frame) {
  setUp(std::move(cursor));
}

PKTrackSlider::PKTrackSlider(const Coder& coder, std::unique_ptr<PKSliderCursor> cursor) : Control(coder) {
  setUp(std::move(cursor));
}

// Runs while the base class is being constructed, so it must not call update or updateCursor,
// which the concrete slider supplies. The cursor gets its first position in layoutSubviews.
void PKTrackSlider::setUp(std::unique_ptr<PKSliderCursor> cursor) {
  auto track = std::make_unique<GradientLayer>();
  track->setStartPoint({0, 0.5});
  track->setEndPoint({1, 0.5});
  track->setBorderColor(Colour::white(2.0 / 3));
  track->setBorderWidth(1 / Screen::scale());
  _sliderLayer = layer().addSublayer(std::move(track));

  setBackgroundColor(Colour::clear());
  addGestureRecognizer(std::make_unique<TapGestureRecognizer>())
      ->addTarget(this, [this](GestureRecognizer& r) { handleTap(r); });
  addGestureRecognizer(std::make_unique<PanGestureRecognizer>())
      ->addTarget(this, [this](GestureRecognizer& r) { handlePan(r); });
  _cursor = addSubview(std::move(cursor));
}

void PKTrackSlider::layoutSubviews() {
  Control::layoutSubviews();
  _renderingFrame = alignmentRectForFrame(bounds());
  // A 200 x 48 view has its track at (20, 10, 160, 28), and the cursor's centre travels from x 28
  // to 172.
  _controlFrame = _renderingFrame.insetBy(kCursorTravelInset, 0);
  // moveCursor changes only x and may decline to move, so the height and a fallback at the left
  // end are set before updateCursor.
  _cursor->setCenter({_controlFrame.minX(), _controlFrame.midY()});
  _sliderLayer->setCornerRadius(_renderingFrame.height() / 2);
  _sliderLayer->setFrame(_renderingFrame);
  updateCursor();
}

void PKTrackSlider::handleTap(GestureRecognizer& recognizer) {
  if (recognizer.state() != GestureRecognizerState::Ended || recognizer.numberOfTouches() == 0) return;
  update(recognizer.locationOfTouch(0, this));
  updateCursor();
}

void PKTrackSlider::handlePan(GestureRecognizer& recognizer) {
  const auto state = recognizer.state();
  if (state == GestureRecognizerState::Cancelled) sendActionsForControlEvents(ControlEventEditingDidEnd);
  if (state != GestureRecognizerState::Changed && state != GestureRecognizerState::Ended) return;
  if (recognizer.numberOfTouches() > 0) {
    update(recognizer.locationOfTouch(0, this));
    updateCursor();
    _cursor->setEditing(true);
  } else {
    // With no touch left there is no point to read, so the last value stands and the cursor
    // returns to rest.
    _cursor->setEditing(false);
  }
  // After the last change: whoever holds changes back learns the drag is over.
  if (state == GestureRecognizerState::Ended) sendActionsForControlEvents(ControlEventEditingDidEnd);
}

std::optional<double> PKTrackSlider::valueAt(double x) const {
  const double w = _controlFrame.width();
  if (!(w > 0)) return std::nullopt;
  double d = x - _controlFrame.minX();
  // Written as a negation so that NaN also lands on the right end and gives 0. With travel from 28
  // to 172, x 64 gives 1 - 36 / 144 = 0.75.
  if (!(d < w)) d = w;
  if (d < 0) d = 0;
  return 1 - d / w;
}

bool PKTrackSlider::moveCursor(float k) {
  // Counts from the left, whereas valueAt is 1 there, so a value v from valueAt belongs at k = 1 -
  // v. Nothing limits k above 1.
  if (!(k >= 0)) return false;
  _cursor->setCenter({k * _controlFrame.width() + _controlFrame.minX(), _cursor->center().y});
  return true;
}

}  // namespace vl
