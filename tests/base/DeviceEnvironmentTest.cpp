/*
 * Checks what the pane learns about its device and what it does to the host's tint. Versions are
 * compared by number, and the machine name follows the device set on the host. The isPad and
 * isIOS81OrLater flags are filled in when the pane loads and then stay put. The tint tests push
 * pages and read the colours of bar, page and window. They share savedHostTint(), which outlives
 * any one page and is filled at most once until it is reset.
 */
#include "base/DeviceEnvironment.h"

#include <gtest/gtest.h>

#include "base/DMVLPSListController.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "base/DMVLPSListItemsController.h"
#include "tests/support/PaneTest.h"

namespace vl {
namespace {

// Text order would put 8.10 and 10.0 on the wrong side, so each run of digits counts as a number:
// 10 is above 1, and 01 equals 1. The long row has more digits than a 64-bit integer holds and
// must still come out as larger.
TEST(VersionComparison, RunsOfDigitsCompareAsNumbers) {
  struct Case {
    const char* version;
    bool atLeast81;
  } cases[] = {{"8.0.2", false}, {"8.1", true},  {"8.1.3", true},  {"8.10", true}, {"10.0", true},
               {"7.1.2", false}, {"8", false},   {"8.01", true},   {"9", true},    {"", false},
               {"8.1beta", true}, {"99999999999999999999999.0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(compareVersionsNumerically(c.version, "8.1") >= 0, c.atLeast81);
  }
  EXPECT_EQ(compareVersionsNumerically("8.1", "8.1"), 0);
  // With all shared parts equal, the version that ends first is the lower one, which is also why a
  // bare 8 is below 8.1.
  EXPECT_LT(compareVersionsNumerically("8.1", "8.1.0"), 0);
}

TEST(MachineName, ReportsTheSystemsMachineField) { EXPECT_FALSE(machineName().empty()); }

// The system's record answers as the device would: the machine is the model.
TEST(MachineName, IsTheDevicesModelIdentifier) {
  HostEnvironment host({});
  // The first entry spells out std::pair to fix the list's element type; the others convert to it.
  for (auto [name, model] : {std::pair{"iphone", "iPhone6,1"}, {"iphone6plus", "iPhone7,1"}, {"ipad", "iPad4,1"}}) {
    SCOPED_TRACE(name);
    host.setDevice(*DeviceProfile::named(name));
    EXPECT_EQ(machineName(), model);
  }
}

class DeviceFlags : public test::PaneTest {};

TEST_F(DeviceFlags, SetOnceAtLoadFromTheDevice) {
  struct Case {
    const char* device;
    const char* version;
    bool noIdiomQuery;
    bool pad, ios81;
  } cases[] = {
      {"ipad", "8.1", false, true, true},
      {"iphone", "8.0.2", false, false, false},
      {"iphone6plus", "8.1.3", false, false, true},
      {"ipad", "7.1.2", true, false, false},  // a device that cannot say its idiom is no pad
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    auto profile = *DeviceProfile::named(c.device);
    profile.systemVersion = c.version;
    // An empty idiom stands for a system without that query, and isPad must then be false even on
    // the ipad profile.
    if (c.noIdiomQuery) profile.idiom.reset();
    useDevice(profile);  // loads the pane again
    EXPECT_EQ(isPad, c.pad);
    EXPECT_EQ(isIOS81OrLater, c.ios81);
    // The ipad row shows the point: isPad stays true although the host now reports an iphone.
    host_->setDevice(*DeviceProfile::named("iphone"));
    loadPane();  // loads once: a later device change does not move the flags
    EXPECT_EQ(isPad, c.pad);
  }
}

class PageTint : public test::PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    // The saved tint is global and is not overwritten once set, so a value left by an earlier test
    // would block the saving tested here.
    savedHostTint().reset();
    navigation_->navigationBar().setTintColor(std::nullopt);  // the bar takes the window's tint
  }
  std::optional<Colour> barTint() { return navigation_->navigationBar().tintColor(); }
  std::optional<Colour> windowTint() { return Application::shared().keyWindow()->tintColor(); }
  const Colour hostTint{0.9, 0.1, 0.1, 1};
};

// The first appearance saves the host's tint and then colours the bar. When the root page appears
// again the bar already wears kPaneTint; saving at that point would lose the host's colour.
TEST_F(PageTint, PaneTintOnEveryAppearanceAndTheHostsTintSavedOnce) {
  navigation_->navigationBar().setTintColor(hostTint);
  PSListController& root = push("DMVLPSListController");
  EXPECT_EQ(barTint(), kPaneTint);
  EXPECT_EQ(root.view().tintColor(), kPaneTint);
  EXPECT_EQ(windowTint(), kPaneTint);

  PSListController& sub = push("OffsetSettingsController");
  EXPECT_EQ(sub.view().tintColor(), kPaneTint);
  navigation_->popViewController(false);  // back: the root page appears again
  EXPECT_EQ(barTint(), kPaneTint);
  EXPECT_EQ(savedHostTint(), hostTint);
}

// The bar does have a tint to save here, so the empty result comes from the page and not from a
// missing colour.
TEST_F(PageTint, ChoicePageSetsThePaneTintAndNeverSavesOne) {
  navigation_->navigationBar().setTintColor(hostTint);
  push("DMVLPSListItemsController");
  EXPECT_FALSE(savedHostTint());
  EXPECT_EQ(barTint(), kPaneTint);
  EXPECT_EQ(windowTint(), kPaneTint);
}

TEST_F(PageTint, SavedOnlyWhileAbsentAndRetriedWhenTheBarReportsNone) {
  // SetUp took away the bar's own tint; without the window's there is nothing left for it to
  // report.
  Application::shared().keyWindow()->setTintColor(std::nullopt);
  push("DMVLPSListController");
  // The bar reported none: nothing saved, the next appearance tries again.
  EXPECT_FALSE(savedHostTint());
  navigation_->navigationBar().setTintColor(hostTint);
  push("DMVLPSListController");
  EXPECT_EQ(savedHostTint(), hostTint);
  navigation_->navigationBar().setTintColor(Colour(0, 1, 0, 1));
  push("DMVLPSListController");
  EXPECT_EQ(savedHostTint(), hostTint);
}

}  // namespace
}  // namespace vl
