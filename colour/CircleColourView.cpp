#include "colour/CircleColourView.h"

#include <algorithm>

namespace vl {

namespace {
constexpr double kDarkening = 0.25;
}

CircleColourView::CircleColourView(Rect frame, const Colour& colour) : View(frame) {
  if (colour == Colour::clear()) setHidden(true);
  // Keeps its distance from the right edge when the row's width changes.
  setAutoresizingMask(FlexibleLeftMargin);
  layer().setCornerRadius(kCornerRadius);
  layer().setBorderColor(darkerColourForColour(colour));
  layer().setBorderWidth(kBorderWidth);
  setBackgroundColor(colour);
}

void CircleColourView::setBackgroundColor(std::optional<Colour> colour) {
  if (!colour || *colour == Colour::clear()) return;
  setHidden(false);
  layer().setBorderColor(darkerColourForColour(*colour));
  View::setBackgroundColor(colour);
}

Colour CircleColourView::darkerColourForColour(const Colour& colour) {
  // Every colour here has a hue, saturation and brightness form; greys have hue and saturation 0.
  const Colour::HSB hsb = colour.hsb();
  return Colour::fromHSB(hsb.hue, hsb.saturation, std::clamp(hsb.brightness - kDarkening, 0.0, 1.0), 1);
}

}  // namespace vl
