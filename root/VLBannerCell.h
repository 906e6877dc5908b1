#pragma once
// The banner row: the pane's picture, the tablet or the phone one, filling a
// 100-point strip that follows the cell's width.

#include <memory>
#include <string>

#include "host/prefs/PSTableCell.h"

namespace vl {

class VLBannerCell : public PSTableCell {
 public:
  static constexpr double kStripHeight = 100;
  static constexpr double kTabletCornerRadius = 5;

  // Built with the default style whatever style is asked for.
  VLBannerCell(int style, std::string reuseIdentifier, PSSpecifier* specifier);
  static std::unique_ptr<VLBannerCell> make(int style, std::string reuseIdentifier, PSSpecifier* specifier);
  std::string_view className() const override { return "VLBannerCell"; }

  // The device path of the picture for this kind of device.
  static std::string picturePath();
};

}  // namespace vl
