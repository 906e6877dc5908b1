#include "kit/PKBrightnessSlider.h"

#include <algorithm>

#include "host/ui/Transaction.h"
#include "values/HSVColor.h"

namespace vl {

PKBrightnessSlider::PKBrightnessSlider(bool layoutForAlpha) : PKBrightnessSlider(Rect(), layoutForAlpha) {}

PKBrightnessSlider::PKBrightnessSlider(Rect frame, bool wantsAlpha)
    : PKTrackSlider(frame, std::make_unique<PKBrightnessCursor>(wantsAlpha)) {
  _brightnessCursor = static_cast<PKBrightnessCursor*>(&editableCursor());
  _needsToUpdateColor = false;
}

float PKBrightnessSlider::lowerLimit() const {
  // A limit of 1 or more leaves no range to slide over (and would divide by
  // zero below); one under 0 would give brightness below black.
  return std::clamp(PKFloatValue(_brightnessLowerLimit), 0.0f, 1.0f);
}

std::optional<Colour> PKBrightnessSlider::color() const {
  if (_needsToUpdateColor && _color) {
    HSVColor hsv;
    HSVColorFromUIColor(*_color, hsv);
    _color = Colour::fromHSB(hsv.h, hsv.s, PKFloatValue(_brightness), 1);
  }
  return _color;
}

void PKBrightnessSlider::setColor(const Colour& color) {
  _color = color;
  HSVColor hsv;
  HSVColorFromUIColor(color, hsv);
  _brightness = hsv.v;
  _needsToUpdateColor = true;
  updateCursor();
  Transaction transaction(true);
  editableSliderLayer().setColors({Colour::fromHSB(hsv.h, hsv.s, 1, 1), Colour::fromHSB(hsv.h, hsv.s, lowerLimit(), 1)});
}

void PKBrightnessSlider::setBrightnessLowerLimit(PKNumber limit) {
  _brightnessLowerLimit = limit;
  updateCursor();
  if (auto c = color()) setColor(*c);  // the track's right end follows the limit
}

void PKBrightnessSlider::update(Point p) {
  auto t = valueAt(p.x);
  if (!t) return;
  const double lo = lowerLimit();
  _brightness = *t * (1 - lo) + lo;
  sendActionsForControlEvents(ControlEventValueChanged);
}

void PKBrightnessSlider::updateCursor() {
  const float b = PKFloatValue(_brightness), lo = lowerLimit();
  // With nothing to slide over, the cursor sits at the full-brightness end.
  const float k = lo < 1 ? 1 - (b - lo) / (1 - lo) : 0.0f;
  if (!moveCursor(k)) return;
  if (auto c = color()) _brightnessCursor->setColor(*c);
}

}  // namespace vl
