#pragma once

#include "host/ui/Screen.h"
#include "host/ui/View.h"

namespace vl {

// The bar at the top of a navigation stack, below the status bar.
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  // Lower on a phone held sideways, as the platform's bar is.
  static constexpr double kCompactHeight = 32;
  static double height() { return Screen::compactHeight() ? kCompactHeight : kHeight; }

  using View::View;
  std::string_view className() const override { return "NavigationBar"; }
};

}  // namespace vl
