#pragma once

#include <memory>

#include "host/ui/View.h"
#include "host/ui/ViewController.h"

namespace vl {

// The screen's window. It owns its root view controller.
class Window : public View {
 public:
  using View::View;
  std::string_view className() const override { return "Window"; }
  ViewController* rootViewController() const { return root_.get(); }
  void setRootViewController(std::unique_ptr<ViewController> c) { root_ = std::move(c); }

 private:
  std::unique_ptr<ViewController> root_;
};

}  // namespace vl
