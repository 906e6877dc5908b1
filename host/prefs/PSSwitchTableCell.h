#pragma once

#include "host/prefs/PSTableCell.h"
#include "host/ui/Switch.h"

namespace vl {

// A row with an on/off switch; a flip stores the new value through the row.
class PSSwitchTableCell : public PSTableCell {
 public:
  PSSwitchTableCell(int style, std::string reuseIdentifier, PSSpecifier* specifier);
  ~PSSwitchTableCell() override;
  std::string_view className() const override { return "PSSwitchTableCell"; }
  Switch& control() { return *switch_; }
  void setValue(const Value& value) override;
  void layoutSubviews() override;

 private:
  Switch* switch_;
};

}  // namespace vl
