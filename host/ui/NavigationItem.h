#pragma once

#include <memory>
#include <string>

#include "host/ui/BarButtonItem.h"

namespace vl {

// What a page shows in the navigation bar while it is on top.
class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  BarButtonItem* rightBarButtonItem() const { return right_.get(); }
  void setRightBarButtonItem(std::unique_ptr<BarButtonItem> item) { right_ = std::move(item); }

 private:
  std::string title_;
  std::unique_ptr<BarButtonItem> right_;
};

}  // namespace vl
