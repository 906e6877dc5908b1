/*
 * Keeps a stack of owned pages under one bar and tells them as they come and go. Pushes and pops
 * change the stack at once; an animated one also keeps a picture of the leaving page and a Motion
 * to draw from.
 */
#include "host/ui/NavigationController.h"

#include "host/ui/Application.h"
#include "host/ui/Screen.h"

namespace vl {

NavigationController::NavigationController() {
  bar_ = view().addSubview(std::make_unique<NavigationBar>(barFrame()));
  bar_->setAutoresizingMask(FlexibleWidth);
}

// Top first, as they were pushed in reverse: a page that goes may still speak
// to the page that opened it.
NavigationController::~NavigationController() {
  while (!stack_.empty()) stack_.pop_back();
}

ViewController* NavigationController::pushViewController(std::unique_ptr<ViewController> controller,
                                                         bool animated) {
  ViewController* previous = topViewController();
  ViewController* raw = controller.get();
  controller->setNavigationController(this);
  controller->view().setFrame(pageFrame());
  // Runs before the stack changes, since beginTransition wants the leaving page still on top.
  if (previous && animated) beginTransition(true, *previous);
  if (previous) previous->viewWillDisappear(animated);
  stack_.push_back(std::move(controller));
  raw->viewWillAppear(animated);
  if (previous) previous->viewDidDisappear(animated);
  raw->viewDidAppear(animated);
  return raw;
}

Rect NavigationController::barFrame() {
  return {0, Screen::statusBarHeight(), Screen::bounds().width(), NavigationBar::height()};
}

Rect NavigationController::pageFrame() const {
  // A page's own view starts at the first point below the bar.
  const double top = bar_->frame().maxY();
  const Rect screen = Screen::bounds();
  // With a bar from 20 to 64 on a screen 568 high, the page is 504 high.
  return {0, top, screen.width(), screen.height() - top};
}

void NavigationController::rotateView(Rect frame) {
  ViewController::rotateView(frame);
  // The bars' heights follow the turn too.
  bar_->setFrame(barFrame());
  // pageFrame reads the bar's frame, so the bar has to move first.
  for (auto& page : stack_) page->rotateView(pageFrame());
}

std::unique_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (stack_.empty()) return nullptr;
  // The last page has none below it to uncover, so it goes without a transition.
  if (animated && stack_.size() > 1) beginTransition(false, *stack_.back());
  std::unique_ptr<ViewController> top = std::move(stack_.back());
  stack_.pop_back();
  ViewController* below = topViewController();
  top->viewWillDisappear(animated);
  if (below) below->viewWillAppear(animated);
  top->viewDidDisappear(animated);
  if (below) below->viewDidAppear(animated);
  // Cleared after the callbacks, so the page can still reach its stack in them; the caller then
  // owns it.
  top->setNavigationController(nullptr);
  return top;
}

bool NavigationController::showsOnScreen(const ViewController& page) const {
  const Window* window = Application::shared().keyWindow();
  return window && window->rootViewController() == this && topViewController() == &page;
}

void NavigationController::beginTransition(bool push, ViewController& leaving) {
  // Dropped first, so that an early return leaves no older transition behind.
  transition_ = {};
  if (!showsOnScreen(leaving)) return;
  transition_.leaving = Application::shared().pictureOf(leaving.view());
  if (!transition_.leaving) return;
  transition_.push = push;
  transition_.motion = Motion::begin(Motion::kPush);
}

// The returned pages are dropped, so each is destroyed before the next pop. When animated, each
// pop replaces the transition of the one before.
void NavigationController::popToRoot(bool animated) {
  while (stack_.size() > 1) popViewController(animated);
}

}  // namespace vl
