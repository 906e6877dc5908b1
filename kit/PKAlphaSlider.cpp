/*
 * Keeps an alpha and a colour in step: whichever of the two is set, applyAlpha rewrites the stored
 * colour with the slider's own alpha. Touches and setAlphaValue then send a value change, while
 * setColor redraws the track and moves the cursor itself.
 */
#include "kit/PKAlphaSlider.h"

#include "host/ui/Transaction.h"
#include "values/HSVColor.h"

namespace vl {

PKAlphaSlider::PKAlphaSlider() : PKAlphaSlider(Rect()) {}

PKAlphaSlider::PKAlphaSlider(Rect frame) : PKTrackSlider(frame, std::make_unique<PKAlphaCursor>()) {
  _alphaCursor = static_cast<PKAlphaCursor*>(&editableCursor());
}

PKAlphaSlider::PKAlphaSlider(const Coder& coder) : PKTrackSlider(coder, std::make_unique<PKAlphaCursor>()) {
  _alphaCursor = static_cast<PKAlphaCursor*>(&editableCursor());
}

void PKAlphaSlider::applyAlpha() {
  if (_color) _color = _color->withAlpha(PKFloatValue(_alphaV));
}

void PKAlphaSlider::setColor(const Colour& color) {
  {
    Transaction transaction(true);
    HSVColor hsv;
    HSVColorFromUIColor(color, hsv);
    editableSliderLayer().setColors({Colour::fromHSB(hsv.h, hsv.s, hsv.v, 1), Colour::fromHSB(hsv.h, hsv.s, hsv.v, 0)});
  }
  _color = color;
  applyAlpha();
  updateCursor();
}

void PKAlphaSlider::setAlphaValue(double alpha) {
  _alphaV = alpha;
  applyAlpha();
  sendActionsForControlEvents(ControlEventValueChanged);
}

void PKAlphaSlider::update(Point p) {
  auto t = valueAt(p.x);
  if (!t) return;
  _alphaV = *t;
  applyAlpha();
  sendActionsForControlEvents(ControlEventValueChanged);
}

void PKAlphaSlider::updateCursor() {
  // The opaque end is at 0, so the position is the complement of the alpha: 0.25 puts the cursor
  // at 0.75.
  const float k = 1 - PKFloatValue(_alphaV);
  if (!moveCursor(k)) return;
  if (_color) _alphaCursor->setColor(*_color);
}

}  // namespace vl
