#pragma once
// A screenful: its view, what it shows in the navigation bar, and the
// appearance calls its container makes.

#include <memory>
#include <string>

#include "host/ui/NavigationItem.h"
#include "host/ui/View.h"

namespace vl {

class NavigationController;

class ViewController {
 public:
  ViewController();
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  virtual std::string_view className() const { return "ViewController"; }
  // What the controller holds, in a line, for the host to report (a composer's fields).
  virtual std::string summary() const { return {}; }

  View& view();
  NavigationItem& navigationItem() { return navigationItem_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string t) {
    title_ = t;
    navigationItem_.setTitle(std::move(t));
  }

  NavigationController* navigationController() const { return navigationController_; }
  void setNavigationController(NavigationController* n) { navigationController_ = n; }

  virtual void viewWillAppear(bool animated);
  virtual void viewDidAppear(bool animated);
  virtual void viewWillDisappear(bool animated);
  virtual void viewDidDisappear(bool animated);
  bool isVisible() const { return visible_; }

  // Modal presentation: the presented controller is owned by its presenter.
  void presentViewController(std::unique_ptr<ViewController> controller, bool animated);
  void dismissViewController(bool animated);
  ViewController* presentedViewController() const { return presented_.get(); }
  ViewController* presentingViewController() const { return presenting_; }

  // The device turned: the view takes `frame`, what it holds follows by its
  // autoresizing masks, and it lays out again. Containers also place the
  // views of the controllers they hold; presented controllers take the screen.
  virtual void rotateView(Rect frame);

 protected:
  // Makes the view; the default is a plain view the size of the screen.
  virtual std::unique_ptr<View> loadView();

 private:
  std::unique_ptr<View> view_;
  NavigationItem navigationItem_;
  std::string title_;
  NavigationController* navigationController_ = nullptr;
  std::unique_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  bool visible_ = false;
};

}  // namespace vl
