#pragma once

#include "host/ui/Device.h"

namespace vl {

// The main screen, as the current device profile gives it.
class Screen {
 public:
  // The status bar across the top of the screen, over every page. A phone
  // held sideways hides it, as this system version does, to give the page
  // the little height it has.
  static constexpr double kStatusBarHeight = 20;
  static double statusBarHeight() { return compactHeight() ? 0 : kStatusBarHeight; }
  // A phone held sideways: its bars are lower.
  static bool compactHeight() {
    return Device::orientation() == Orientation::Landscape &&
           Device::userInterfaceIdiom() == UserInterfaceIdiom::Phone;
  }

  // As on this system version, the bounds follow the orientation: a device
  // held sideways has a screen wider than tall.
  static Rect bounds() {
    Size upright = Device::current().screenSize;
    if (Device::orientation() == Orientation::Landscape) return {0, 0, upright.height, upright.width};
    return {{0, 0}, upright};
  }
  static double scale() { return Device::current().scale; }
};

}  // namespace vl
