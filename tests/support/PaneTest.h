#pragma once
// The fixture for the pane's pages and cells: a temporary device root, a
// manual clock, a key window whose navigation stack holds the pages under
// test, and the pane loaded for the chosen device profile, all set through
// one HostEnvironment scope and put back when the test ends.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/DeviceEnvironment.h"
#include "host/foundation/Clock.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/RunLoop.h"
#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListController.h"
#include "host/ui/Application.h"
#include "host/ui/Colour.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "host/ui/NavigationController.h"
#include "module/PaneClasses.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempRoot.h"

namespace vl::test {

class PaneTest : public ::testing::Test {
 protected:
  static constexpr Colour kHostTint{0, 122 / 255.0, 1, 1};

  PaneTest() { useDevice("iphone"); }
  ~PaneTest() override {
    host_.reset();
    savedHostTint().reset();
  }

  // Sets the device and loads the pane for it, as the host does before the
  // first page: a fresh start, or the first one after `host_` was ended.
  void useDevice(DeviceProfile profile) {
    if (host_)
      host_->restart(std::move(profile));
    else
      host_.emplace(HostEnvironment::Options{.device = std::move(profile),
                                             .root = root_.path(),
                                             .clock = &clock_,
                                             .loadPane = reloadPaneForTesting,
                                             .windowTint = kHostTint,
                                             .barTint = kHostTint});
    navigation_ = &host_->navigation();
    NotifyCenter::darwin().clearPostedNames();
  }
  void useDevice(const std::string& name, const std::string& version = "8.1.2",
                 Orientation orientation = Orientation::Portrait) {
    auto profile = DeviceProfile::named(name);
    ASSERT_TRUE(profile) << name;
    profile->systemVersion = version;
    profile->orientation = orientation;
    useDevice(*profile);
  }

  // A page of the class, its rows read from the source resource lists, shown
  // above the page on top (which becomes its parent).
  PSListController& push(const std::string& className, std::unique_ptr<PSSpecifier> openedBy = nullptr) {
    auto page = ClassRegistry::shared().makePage(className);
    EXPECT_TRUE(page) << className;
    return show(std::move(page), std::move(openedBy));
  }
  template <class Page>
  Page& push() {
    return static_cast<Page&>(show(std::make_unique<Page>(), nullptr));
  }

  // Runs the delayed work due within `micros`.
  void advance(std::int64_t micros) { RunLoop::main().advance(micros); }

  std::string settingsPath() const { return root_.real("/User/Library/Preferences/com.mirthwick.velumine.plist"); }

  TempRoot root_;
  ManualClock clock_;
  std::optional<HostEnvironment> host_;
  NavigationController* navigation_ = nullptr;

 private:
  PSListController& show(std::unique_ptr<PSListController> page, std::unique_ptr<PSSpecifier> openedBy) {
    page->setBundlePath(VL_BUNDLE_SOURCE);
    if (openedBy) page->setSpecifier(std::move(openedBy));
    if (auto* below = dynamic_cast<PSListController*>(navigation_->topViewController()))
      page->setParentController(below);
    PSListController& raw = *page;
    navigation_->pushViewController(std::move(page), false);
    return raw;
  }
};

}  // namespace vl::test
