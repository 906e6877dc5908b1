#pragma once
// The row of a colour setting: a link to the colour page that shows the
// stored colour as a round swatch at its right end, in place of value text.

#include <memory>
#include <string>

#include "colour/CircleColourView.h"
#include "host/prefs/PSTableCell.h"

namespace vl {

class DMVLColourPickerLinkCell : public PSTableCell {
 public:
  static constexpr double kSwatchSize = 30;
  static constexpr double kSwatchTop = 7;

  DMVLColourPickerLinkCell(int style, std::string reuseIdentifier, PSSpecifier* specifier);
  static std::unique_ptr<DMVLColourPickerLinkCell> make(int style, std::string reuseIdentifier,
                                                        PSSpecifier* specifier);
  std::string_view className() const override { return "DMVLColourPickerLinkCell"; }

  // The row's stored colour value (or "default"); no value leaves the swatch as it is.
  void setValue(const Value& value) override;

  CircleColourView& circle() { return *circle_; }

 private:
  CircleColourView* circle_;
};

}  // namespace vl
