/*
 * Assembles the cursor from two layers and a label, then changes it along two separate paths. One
 * path repaints the dot and rewrites the label from a colour, and the other switches between the
 * resting and the dragging look. The layer and view trees take ownership of the parts, while the
 * class keeps plain pointers to them. The label starts at alpha 0, which agrees with the initial
 * not-editing state.
 */
#include "kit/PKSliderCursor.h"

#include <cmath>
#include <string>

#include "host/ui/Screen.h"
#include "host/ui/Transaction.h"

namespace vl {

namespace {

constexpr double kDotInset = 5.5;
constexpr double kRingGrowth = 1.6, kDotGrowth = 1.4;
constexpr double kEditingDuration = 0.1;
constexpr double kLabelOffset = 20, kLabelSlide = 10;
const Size kLabelSize{40, 16};
const Colour kLabelColour = Colour::white(0.5, 1);

// "%d" of the truncated percentage; nonsense values show 0 rather than overflow.
std::string percentDigits(double fraction) {
  // Truncation never rounds up: 0.999 shows 99, and 0.29 shows 28 because the product falls just
  // short of 29 in binary.
  double n = std::trunc(fraction * 100);
  // The negated test also catches NaN, for which every ordered comparison is false.
  if (!(std::abs(n) < 1e9)) n = 0;
  return std::to_string(static_cast<long>(n));
}

}  // namespace

PKSliderCursor::PKSliderCursor(bool labelBelow) : View(Rect({0, 0}, cursorSize())) {
  setBackgroundColor(Colour::clear());
  setUserInteractionEnabled(false);

  auto ring = std::make_unique<Layer>(bounds());
  ring->setCornerRadius(frame().height() / 2);
  ring->setBorderColor(Colour::white(0.65, 1));
  ring->setBorderWidth(1 / Screen::scale());
  ring->setBackgroundColor(Colour::white(1, 0.7));
  _backLayer = layer().addSublayer(std::move(ring));

  // 28 points less 5.5 at either side leaves a dot 17 points across.
  auto dot = std::make_unique<Layer>(bounds().insetBy(kDotInset, kDotInset));
  dot->setCornerRadius(dot->frame().height() / 2);
  _colorLayer = layer().addSublayer(std::move(dot));

  auto label = std::make_unique<Label>(Rect({0, 0}, kLabelSize));
  label->setCenter({frame().width() / 2 + 2, labelBelow ? frame().height() + kLabelOffset : -kLabelOffset});
  label->setBackgroundColor(Colour::clear());
  label->setTextAlignment(TextAlignment::Center);
  label->setTextColor(kLabelColour);
  label->setAlpha(0);
  _label = addSubview(std::move(label));
}

void PKSliderCursor::setColor(const Colour& color) {
  _color = color;
  {
    Transaction transaction(true);
    _colorLayer->setBackgroundColor(color);
  }
  AttributedString text;
  text.append(percentDigits(labelFraction(color)), Font::systemFontOfSize(14), kLabelColour);
  text.append("%", Font::systemFontOfSize(12), kLabelColour);
  _label->setAttributedText(std::move(text));
}

void PKSliderCursor::setEditing(bool editing) {
  // A drag asks for true at every move; without this return each move would restart the animation.
  if (editing == _editing) return;
  _editing = editing;
  auto apply = [this](bool shown) {
    _label->setAlpha(shown ? 1 : 0);
    _label->setTransform(shown ? Transform::identity() : Transform::translation(0, kLabelSlide));
    _backLayer->setTransform(shown ? Transform::scale(kRingGrowth, kRingGrowth, 1) : Transform::identity());
    _colorLayer->setTransform(shown ? Transform::scale(kDotGrowth, kDotGrowth, 1) : Transform::identity());
  };
  {
    Transaction transaction(true);
    // Puts the opposite look in place first, so the animation covers the whole distance from it.
    apply(!editing);
  }
  View::animateWithDuration(kEditingDuration, [&] { apply(editing); });
}

}  // namespace vl
