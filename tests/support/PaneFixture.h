#pragma once
// A device for one test: a temporary device root, a clock that moves only when
// told, a key window with a navigation stack, and the pane loaded for the
// chosen device profile.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "host/foundation/Clock.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/RunLoop.h"
#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListController.h"
#include "host/ui/Application.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "host/ui/NavigationController.h"
#include "module/PaneClasses.h"
#include "tests/support/TempDir.h"

namespace vl::test {

class PaneFixture : public ::testing::Test {
 protected:
  void SetUp() override { useDevice("iphone"); }

  void TearDown() override { host_.reset(); }

  // Sets the device and loads the pane again, as a fresh start would.
  void useDevice(const std::string& name, const std::string& version = "8.1.2",
                 Orientation orientation = Orientation::Portrait) {
    FileSystem::makeDirectories(root_.file("User/Library/Preferences"));
    auto profile = DeviceProfile::named(name);
    ASSERT_TRUE(profile);
    profile->systemVersion = version;
    profile->orientation = orientation;
    if (host_)
      host_->restart(*profile);
    else
      host_.emplace(HostEnvironment::Options{.device = *profile,
                                             .root = root_.path(),
                                             .clock = &clock_,
                                             .loadPane = reloadPaneForTesting,
                                             .windowTint = Colour(0, 122 / 255.0, 1, 1)});
    navigation_ = &host_->navigation();
    NotifyCenter::darwin().clearPostedNames();
  }

  // Makes a page of the class, its rows read from the source resource lists, and shows it.
  PSListController& push(const std::string& className, std::unique_ptr<PSSpecifier> openedBy = nullptr) {
    auto page = ClassRegistry::shared().makePage(className);
    EXPECT_TRUE(page) << className;
    page->setBundlePath(VL_BUNDLE_SOURCE);
    if (openedBy) page->setSpecifier(std::move(openedBy));
    if (auto* below = dynamic_cast<PSListController*>(navigation_->topViewController()))
      page->setParentController(below);
    PSListController* raw = page.get();
    navigation_->pushViewController(std::move(page), false);
    return *raw;
  }

  std::string settingsPath() const { return root_.file("User/Library/Preferences/com.mirthwick.velumine.plist"); }

  TempDir root_;
  ManualClock clock_;
  std::optional<HostEnvironment> host_;
  NavigationController* navigation_ = nullptr;
};

}  // namespace vl::test
