#pragma once
// A stack of pages under a navigation bar. It owns the pages it holds.

#include <memory>
#include <vector>

#include "host/ui/Image.h"
#include "host/ui/Motion.h"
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

  // Whether `page` is this stack's top page and the stack is the key window's: what the screen shows.
  bool showsOnScreen(const ViewController& page) const;
  // An animated push or pop as the screen shows it: the page that left slides
  // away, as it was last drawn, while the new top slides in. The stack itself
  // changed at once: touches reach the new top.
  struct Transition {
    Motion motion;
    bool push = true;
    std::shared_ptr<const Image> leaving;
  };
  // The picture of the page that left is let go once the motion is over.
  const Transition& transition() {
    if (!transition_.motion.running()) transition_.leaving.reset();
    return transition_;
  }

 private:
  // Where a page's view lies: from the first point below the bar to the screen's bottom.
  Rect pageFrame() const;
  static Rect barFrame();

  void beginTransition(bool push, ViewController& leaving);

  NavigationBar* bar_;
  Transition transition_;
  std::vector<std::unique_ptr<ViewController>> stack_;
};

}  // namespace vl
