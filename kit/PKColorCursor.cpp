/*
 * Draws the map's marker as two sublayers, a ring and a smaller dot on top of it, which the view's
 * layer owns and plain pointers reach. setColor fills the dot and picks the ring's style;
 * setEditing scales both layers between their normal and grown sizes.
 */
#include "kit/PKColorCursor.h"

#include "host/ui/Screen.h"
#include "host/ui/Transaction.h"
#include "values/HSVColor.h"

namespace vl {

namespace {

constexpr double kDotInset = 5.5;
constexpr double kRingGrowth = 1.6, kDotGrowth = 1.4;
constexpr double kEditingDuration = 0.1;

void styleRing(Layer& ring, bool gray) {
  ring.setBorderColor(gray ? Colour::white(0, 0.3) : Colour::white(0.65, 1));
  ring.setBackgroundColor(gray ? Colour::white(0, 0.2) : Colour::white(1, 0.7));
  ring.setBorderWidth(1 / Screen::scale());
}

// Light colours are where the white ring would vanish on the map.
bool isLight(const Colour& c) {
  HSVColor hsv;
  HSVColorFromUIColor(c, hsv);
  // A pale yellow with s 0.3 and v 0.9 is light; a pure yellow with s 1 or a gray with v 0.5 is
  // not.
  return hsv.v > 0.7 && hsv.s < 0.4;
}

}  // namespace

std::unique_ptr<PKColorCursor> PKColorCursor::colorCursorWithPoint(Point origin) {
  return std::make_unique<PKColorCursor>(origin);
}

PKColorCursor::PKColorCursor(Point origin) : View(Rect(origin, cursorSize())) {
  setBackgroundColor(Colour::clear());
  setUserInteractionEnabled(false);
  const Rect ringFrame = bounds();
  auto ring = std::make_unique<Layer>(ringFrame);
  ring->setCornerRadius(frame().height() / 2);
  styleRing(*ring, false);
  _backLayer = layer().addSublayer(std::move(ring));
  // The inset takes 5.5 from each side of 28, leaving a dot 17 across whose corner radius of 8.5
  // makes it a circle.
  auto dot = std::make_unique<Layer>(ringFrame.insetBy(kDotInset, kDotInset));
  dot->setCornerRadius(dot->frame().height() / 2);
  _colorLayer = layer().addSublayer(std::move(dot));
  setColor(Colour::white(1));
}

void PKColorCursor::setColor(const Colour& color) {
  _color = color;
  const bool light = isLight(color);
  Transaction transaction(true);
  _colorLayer->setBackgroundColor(color);
  if (light != _grayCursor) {
    styleRing(*_backLayer, light);
    _grayCursor = light;
  }
}

void PKColorCursor::setEditing(bool editing) {
  // A drag asks for the same state at each change; returning here keeps the animation from
  // starting over.
  if (editing == _editing) return;
  _editing = editing;
  auto apply = [this](bool grown) {
    _backLayer->setTransform(grown ? Transform::scale(kRingGrowth, kRingGrowth, 1) : Transform::identity());
    _colorLayer->setTransform(grown ? Transform::scale(kDotGrowth, kDotGrowth, 1) : Transform::identity());
  };
  {
    // Sets the opposite look first, so the animation below has a known start.
    Transaction transaction(true);
    apply(!editing);
  }
  View::animateWithDuration(kEditingDuration, [&] { apply(editing); });
}

}  // namespace vl
