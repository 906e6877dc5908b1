#pragma once
// The pane's button rows: the host's cell, with the title in the pane tint.

#include <memory>
#include <string>

#include "host/prefs/PSTableCell.h"

namespace vl {

class DMVLButtonCell : public PSTableCell {
 public:
  using PSTableCell::PSTableCell;
  static std::unique_ptr<DMVLButtonCell> make(int style, std::string reuseIdentifier, PSSpecifier* specifier);
  std::string_view className() const override { return "DMVLButtonCell"; }

  // After the host's layout, which gives the title its own colour.
  void layoutSubviews() override;
};

}  // namespace vl
