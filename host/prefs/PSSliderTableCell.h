#pragma once

#include "host/prefs/PSTableCell.h"
#include "host/ui/Slider.h"

namespace vl {

// A row with a slider between the row's "min" and "max"; a drag stores the
// new value through the row.
class PSSliderTableCell : public PSTableCell {
 public:
  PSSliderTableCell(int style, std::string reuseIdentifier, PSSpecifier* specifier);
  ~PSSliderTableCell() override;
  std::string_view className() const override { return "PSSliderTableCell"; }
  Slider& control() { return *slider_; }
  // Moves the slider to the value.
  void setValue(const Value& value) override;
  void layoutSubviews() override;

 private:
  Slider* slider_;
};

}  // namespace vl
