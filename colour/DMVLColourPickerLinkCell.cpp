/*
 * Builds the row with a clear swatch and hidden value text, then repaints the swatch from each
 * value passed to setValue.
 */
#include "colour/DMVLColourPickerLinkCell.h"

#include "values/HexColour.h"

namespace vl {

DMVLColourPickerLinkCell::DMVLColourPickerLinkCell(int style, std::string reuseIdentifier, PSSpecifier* specifier)
    : PSTableCell(style, std::move(reuseIdentifier), specifier) {
  // The left edge is worked out once, from the width at construction: 320 wide gives 320 - 30 =
  // 290. The content view owns the circle.
  circle_ = contentView().addSubview(std::make_unique<CircleColourView>(
      Rect(frame().width() - kSwatchSize, kSwatchTop, kSwatchSize, kSwatchSize), Colour::clear()));
  valueLabel().setHidden(true);
}

std::unique_ptr<DMVLColourPickerLinkCell> DMVLColourPickerLinkCell::make(int style, std::string reuseIdentifier,
                                                                         PSSpecifier* specifier) {
  // The host's cell takes any row, so there is always a cell.
  return std::make_unique<DMVLColourPickerLinkCell>(style, std::move(reuseIdentifier), specifier);
}

void DMVLColourPickerLinkCell::setValue(const Value& value) {
  PSTableCell::setValue(value);
  const std::string* hex = value.asString();
  // hex is null for a value that is not a string, so it is tested before being dereferenced.
  circle_->setBackgroundColor(colourFromHexString(hex ? std::optional<std::string_view>(*hex) : std::nullopt));
}

}  // namespace vl
