/*
 * Builds button rows on the host's cell and tints their title again whenever layout runs.
 */
#include "cells/DMVLButtonCell.h"

#include "base/DeviceEnvironment.h"

namespace vl {

std::unique_ptr<DMVLButtonCell> DMVLButtonCell::make(int style, std::string reuseIdentifier, PSSpecifier* specifier) {
  // Never null: the caller owns the new cell, whatever the style or row.
  return std::make_unique<DMVLButtonCell>(style, std::move(reuseIdentifier), specifier);
}

void DMVLButtonCell::layoutSubviews() {
  PSTableCell::layoutSubviews();
  titleTextLabel().setTextColor(kPaneTint);
}

}  // namespace vl
