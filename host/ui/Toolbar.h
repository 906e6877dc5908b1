#pragma once

#include <vector>

#include "host/ui/BarButtonItem.h"
#include "host/ui/View.h"

namespace vl {

// A bar of buttons, as shown above a keyboard or at the foot of a screen.
class Toolbar : public View {
 public:
  using View::View;
  std::string_view className() const override { return "Toolbar"; }
  const std::vector<BarButtonItem>& items() const { return items_; }
  void setItems(std::vector<BarButtonItem> items, bool animated) {
    items_ = std::move(items);
    lastAnimated_ = animated;
  }
  bool lastSetAnimated() const { return lastAnimated_; }

 private:
  std::vector<BarButtonItem> items_;
  bool lastAnimated_ = false;
};

}  // namespace vl
