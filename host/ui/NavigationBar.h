#pragma once

#include "host/ui/View.h"

namespace vl {

// The bar at the top of a navigation stack, below the status bar.
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;

  using View::View;
  std::string_view className() const override { return "NavigationBar"; }
};

}  // namespace vl
