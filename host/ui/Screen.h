#pragma once

#include "host/ui/Device.h"

namespace vl {

// The main screen, as the current device profile gives it.
class Screen {
 public:
  // The status bar across the top of the screen, over every page.
  static constexpr double kStatusBarHeight = 20;

  static Rect bounds() { return {{0, 0}, Device::current().screenSize}; }
  static double scale() { return Device::current().scale; }
};

}  // namespace vl
