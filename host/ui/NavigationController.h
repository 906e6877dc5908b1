#pragma once
// A stack of pages under a navigation bar. It owns the pages it holds.

#include <memory>
#include <vector>

#include "host/ui/NavigationBar.h"
#include "host/ui/ViewController.h"

namespace vl {

class NavigationController : public ViewController {
 public:
  NavigationController();
  ~NavigationController() override;
  std::string_view className() const override { return "NavigationController"; }

  NavigationBar& navigationBar() { return *bar_; }
  ViewController* topViewController() const {
    return stack_.empty() ? nullptr : stack_.back().get();
  }
  const std::vector<std::unique_ptr<ViewController>>& viewControllers() const { return stack_; }

  // The page on top is told it disappears, the new one that it appears.
  ViewController* pushViewController(std::unique_ptr<ViewController> controller, bool animated);
  // Hands the popped page back; the one below is told it appears again.
  std::unique_ptr<ViewController> popViewController(bool animated);
  void popToRoot(bool animated);

  // The bar follows the new width; every page takes the screen below it.
  void rotateView(Rect frame) override;

 private:
  // Where a page's view lies: from the first point below the bar to the screen's bottom.
  Rect pageFrame() const;
  static Rect barFrame();

  NavigationBar* bar_;
  std::vector<std::unique_ptr<ViewController>> stack_;
};

}  // namespace vl
