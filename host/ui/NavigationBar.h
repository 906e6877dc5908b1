#pragma once

#include "host/ui/View.h"

namespace vl {

// The bar at the top of a navigation stack; 44 points tall, below the status bar.
class NavigationBar : public View {
 public:
  using View::View;
  std::string_view className() const override { return "NavigationBar"; }
};

}  // namespace vl
