/*
 * Base behaviour of a screen's controller: the view is made on first use, the appearance calls
 * keep a visibility flag, and one further controller can be presented over this one. Presenting
 * takes ownership and dismissing destroys, so the presented controller's pointer back to its
 * presenter needs no ownership of its own.
 */
#include "host/ui/ViewController.h"

#include "host/ui/Screen.h"

namespace vl {

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

View& ViewController::view() {
  if (!view_) view_ = loadView();
  return *view_;
}

std::unique_ptr<View> ViewController::loadView() { return std::make_unique<View>(Screen::bounds()); }

void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) { visible_ = true; }
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) { visible_ = false; }

void ViewController::rotateView(Rect frame) {
  // Only a view already made is resized; a rotation does not load one.
  if (view_) {
    view_->setFrame(frame);
    view_->layoutIfNeeded();
  }
  if (presented_) presented_->rotateView(Screen::bounds());
}

void ViewController::presentViewController(std::unique_ptr<ViewController> controller, bool animated) {
  if (!controller) return;
  if (presented_) return;  // one at a time, as the platform refuses a second
  controller->presenting_ = this;
  presented_ = std::move(controller);
  presented_->viewWillAppear(animated);
  presented_->viewDidAppear(animated);
}

void ViewController::dismissViewController(bool animated) {
  // Sent to the presented controller, it dismisses itself through its presenter.
  if (!presented_ && presenting_) {
    // The presenter destroys this object during the call, so no member may be touched after it.
    presenting_->dismissViewController(animated);
    return;
  }
  if (!presented_) return;
  presented_->viewWillDisappear(animated);
  presented_->viewDidDisappear(animated);
  presented_.reset();
}

}  // namespace vl
