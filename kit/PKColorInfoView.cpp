/*
 * Shows a colour as a filled swatch over its hex text and lets the user type another. setColor
 * stores the colour, rewrites the label and asks for a redraw, which drawRect carries out. A tap
 * leads through showHexEntry to alertView, where the button and the dialog's tag decide what
 * follows. A valid code goes through setColor before the value change is sent, so listeners read
 * the new colour.
 */
#include "kit/PKColorInfoView.h"

#include <memory>
#include <optional>
#include <string>

#include "host/foundation/Coder.h"
#include "host/ui/BezierPath.h"
#include "host/ui/Screen.h"
#include "host/ui/TapGestureRecognizer.h"
#include "values/HexColour.h"

namespace vl {

const double kPKColorInfoViewLabelHeight = 18.0;
const double kPKColorInfoViewCornerRadius = 3.0;

namespace {
constexpr double kSwatchCornerRadius = 4.0;
}  // namespace

PKColorInfoView::PKColorInfoView() : PKColorInfoView(Rect()) {}

PKColorInfoView::PKColorInfoView(Rect frame) : Control(frame) { _init(); }

PKColorInfoView::PKColorInfoView(const Coder& coder) : Control(coder) { _init(); }

// The label and the border belong to the view and its layer once added; the members only point at
// them.
void PKColorInfoView::_init() {
  setBackgroundColor(Colour::clear());

  auto label = std::make_unique<Label>();
  label->setBackgroundColor(Colour::clear());
  label->setFont(Font::systemFontOfSize(12));
  label->setTextColor(Colour::white(0.5, 1));
  label->setTextAlignment(TextAlignment::Center);
  _hexColorLabel = addSubview(std::move(label));

  auto border = std::make_unique<Layer>();
  border->setCornerRadius(kPKColorInfoViewCornerRadius);
  border->setBorderColor(Colour::white(2.0 / 3));
  // One device pixel: 0.5 points on a screen of scale 2.
  border->setBorderWidth(1 / Screen::scale());
  _borderLayer = layer().addSublayer(std::move(border));

  addGestureRecognizer(std::make_unique<TapGestureRecognizer>())
      ->addTarget(this, [this](GestureRecognizer& r) { handleTapFrom(r); });
}

void PKColorInfoView::setColor(const Colour& color) {
  _color = color;
  _hexColorLabel->setText(hexStringFromColour(color));
  setNeedsDisplay();
}

void PKColorInfoView::layoutSubviews() {
  Control::layoutSubviews();
  const double w = frame().width(), h = frame().height();
  // In a view 80 high the label takes 62 to 80, and drawRect leaves that strip free.
  _hexColorLabel->setFrame({0, h - kPKColorInfoViewLabelHeight, w, kPKColorInfoViewLabelHeight});
  _borderLayer->setFrame({0, 0, w, h});
}

void PKColorInfoView::drawRect(Rect rect) {
  // The strip under the swatch is the label's, the outline the border layer's.
  if (!_color) return;
  GraphicsContext* context = GraphicsContext::current();
  if (!context) return;
  BezierPath path = BezierPath::roundedRect({0, 0, rect.width(), rect.height() - kPKColorInfoViewLabelHeight},
                                            RectCornerTopLeft | RectCornerTopRight,
                                            {kSwatchCornerRadius, kSwatchCornerRadius});
  path.closePath();
  context->setFillColor(*_color);
  path.fill(*context);
}

void PKColorInfoView::handleTapFrom(GestureRecognizer& recognizer) {
  (void)recognizer;
  showHexEntry();
}

void PKColorInfoView::showHexEntry() {
  auto alert = std::make_shared<AlertView>("Hex Value", "Enter custom hex value", this, "Cancel",
                                           std::vector<std::string>{"Enter"});
  alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
  alert->setTag(kHexEntryTag);
  if (TextField* field = alert->textFieldAtIndex(0)) {
    // A placeholder shows only in an empty field, so the current code appears once the user
    // deletes the "#".
    field->setPlaceholder(_hexColorLabel->text());
    field->setText("#");
    field->setDelegate(this);
  }
  alert->show();
}

// Cancelling the hex entry matches neither branch, so the colour stays and nothing is sent.
void PKColorInfoView::alertView(AlertView& alert, long clickedButtonAtIndex) {
  if (clickedButtonAtIndex == 1 && alert.tag() == kHexEntryTag) {
    const TextField* field = alert.textFieldAtIndex(0);
    // Strictly: a code read leniently ("##00ff00" as black, "#12345" as
    // "#012345") would store a colour nobody typed.
    const std::optional<Colour> typed = colourFromTypedHexCode(field ? field->text() : std::string());
    if (!typed) {
      // The stored colour is untouched here. The alert carries its own tag, so closing it comes
      // back to this method and takes the other branch.
      auto invalid = std::make_shared<AlertView>("Invalid HEX code", "Please enter a valid HEX code e.g. #1F334A",
                                                 this, "OK", std::vector<std::string>{});
      invalid->setTag(kInvalidCodeTag);
      invalid->show();
      return;
    }
    setColor(*typed);
    sendActionsForControlEvents(ControlEventValueChanged);
  } else if (alert.tag() == kInvalidCodeTag) {
    showHexEntry();  // the rejected text is not kept
  }
}

}  // namespace vl
