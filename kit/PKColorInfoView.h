#pragma once
// The picked colour at a glance: a swatch with rounded top corners over a
// label with the hex code, framed by a hairline. A tap opens a dialog to
// type a hex code; a valid code becomes the colour and is reported with a
// value change, an invalid one brings an alert whose "OK" opens the dialog
// again. Setting the colour reports nothing.

#include <optional>

#include "host/ui/AlertView.h"
#include "host/ui/Control.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/Label.h"
#include "host/ui/TextField.h"
#include "kit/PKColorInfoViewInterface.h"

namespace vl {

class Coder;

// Height of the label strip at the bottom; the swatch has the rest.
extern const double kPKColorInfoViewLabelHeight;
// Corner radius of the hairline border.
extern const double kPKColorInfoViewCornerRadius;

class PKColorInfoView : public Control,
                        public PKColorInfoViewInterface,
                        public AlertViewDelegate,
                        public TextFieldDelegate {
 public:
  static constexpr long kHexEntryTag = 12300931;
  static constexpr long kInvalidCodeTag = 120314;

  PKColorInfoView();
  explicit PKColorInfoView(Rect frame);
  explicit PKColorInfoView(const Coder& coder);
  std::string_view className() const override { return "PKColorInfoView"; }

  std::optional<Colour> color() const override { return _color; }
  // Shows the colour (alpha included) and its code. No event.
  void setColor(const Colour& color) override;
  Control& control() override { return *this; }

  void layoutSubviews() override;
  void drawRect(Rect rect) override;
  View* viewForBaselineLayout() override { return _hexColorLabel; }

  // Opens the hex entry dialog.
  void handleTapFrom(GestureRecognizer& recognizer);
  void alertView(AlertView& alert, long clickedButtonAtIndex) override;

  const Label& hexColorLabel() const { return *_hexColorLabel; }
  const Layer& borderLayer() const { return *_borderLayer; }

 private:
  void _init();
  void showHexEntry();

  std::optional<Colour> _color;
  Label* _hexColorLabel = nullptr;
  Layer* _borderLayer = nullptr;
};

}  // namespace vl
