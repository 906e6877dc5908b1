#pragma once
// A fixture for the pane's pages and cells: a temporary device root, a
// device profile with the pane loaded for it, a manual clock, and a key
// window whose navigation stack holds the pages under test.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/DeviceEnvironment.h"
#include "host/foundation/Clock.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/RunLoop.h"
#include "host/prefs/PSListController.h"
#include "host/ui/Application.h"
#include "host/ui/Colour.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "host/ui/NavigationController.h"
#include "module/PaneClasses.h"
#include "tests/support/TempRoot.h"

namespace vl::test {

class PaneTest : public ::testing::Test {
 protected:
  static constexpr Colour kHostTint{0, 122 / 255.0, 1, 1};

  PaneTest() {
    host_.emplace(HostEnvironment::Options{.device = *DeviceProfile::named("iphone"),
                                           .root = root_.path(),
                                           .clock = &clock_,
                                           .loadPane = reloadPaneForTesting,
                                           .windowTint = kHostTint,
                                           .barTint = kHostTint});
    navigation_ = &host_->navigation();
  }
  ~PaneTest() override {
    host_.reset();
    savedHostTint().reset();
  }

  // Sets the device and loads the pane for it, as the host does before the first page.
  void useDevice(DeviceProfile profile) {
    host_->restart(std::move(profile));
    navigation_ = &host_->navigation();
  }

  // A page reading its resource lists from the source tree, pushed on the stack.
  template <class Page>
  Page& push() {
    auto page = std::make_unique<Page>();
    page->setBundlePath(VL_BUNDLE_SOURCE);
    Page* raw = page.get();
    navigation_->pushViewController(std::move(page), false);
    return *raw;
  }

  // Runs the delayed work due within `micros`.
  void advance(std::int64_t micros) { RunLoop::main().advance(micros); }

  TempRoot root_;
  ManualClock clock_;
  std::optional<HostEnvironment> host_;
  NavigationController* navigation_ = nullptr;
};

}  // namespace vl::test
