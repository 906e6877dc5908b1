// The root page's rows, footer, heart button and tint.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/PaneConstants.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListItemsController.h"
#include "root/VeluminePrefsListController.h"
#include "tests/support/PaneTest.h"
#include "tests/support/Png.h"

namespace vl::test {
namespace {

// Checks what the root page makes of its resource list: theme choices, the version in the footer,
// the heart button, and the tint it holds while on the navigation stack. Tests either push the
// page with its usual bundle or, through pushWithList, with a list written on the spot. Theme
// folders and pictures have to be on disk before a page is pushed, since a page keeps the rows and
// button it first made.
Dictionary row(std::initializer_list<std::pair<const std::string, Value>> properties) { return Dictionary(properties); }

class RootPage : public PaneTest {
 protected:
  // A root page reading a resource list made for the test.
  VeluminePrefsListController& pushWithList(const Array& items) {
    // This is a real path, not one of the device's, so the folder is made directly. Tests that
    // loop reuse it: an existing folder is accepted and the new list takes the old one's place.
    const std::string bundle = root_.path() + "/test-bundle";
    std::filesystem::create_directories(bundle);
    EXPECT_TRUE(PlistFile::write(bundle + "/VeluminePrefs.plist", Dictionary{{"items", Value(items)}}).ok());
    auto page = std::make_unique<VeluminePrefsListController>();
    // The bundle path must be set before the push, after which the page may be asked for its rows.
    // The navigation controller then owns the page, so the returned reference lasts only as long
    // as the page does.
    page->setBundlePath(bundle);
    auto* raw = page.get();
    navigation_->pushViewController(std::move(page), false);
    return *raw;
  }
};

TEST_F(RootPage, ShowsItsListWithThemeRowsAtTwoAndSix) {
  root_.makeFolder(std::string(kThemesFolder) + "/Default/iPhone");
  auto& page = push<VeluminePrefsListController>();
  SpecifierList& rows = page.specifiers();
  // The higher theme row is at index six, so fewer than seven rows would make the indexing below
  // run past the end.
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[0]->cellClass(), "VLBannerCell");
  for (std::size_t i : {VeluminePrefsListController::kLockThemeRow, VeluminePrefsListController::kMusicThemeRow}) {
    SCOPED_TRACE(rows[i]->identifier());
    EXPECT_EQ(rows[i]->cellType(), PSCellType::LinkList);
    EXPECT_EQ(rows[i]->detailControllerClass(), "DMVLPSListItemsController");
    EXPECT_EQ(rows[i]->values(), Array{Value("Default")});
  }
  // Every page and cell the list names is one the host can make.
  for (auto& r : rows) {
    SCOPED_TRACE(r->identifier());
    if (!r->detailControllerClass().empty()) {
      EXPECT_TRUE(ClassRegistry::shared().hasPage(r->detailControllerClass()));
    }
    if (!r->cellClass().empty()) {
      EXPECT_TRUE(ClassRegistry::shared().hasCell(r->cellClass()));
    }
    // A row with a text key stores a setting, so it must also name where the setting goes and what
    // to post when it changes. Rows without a key are passed over.
    if (r->propertyForKey("key").isString()) {
      EXPECT_EQ(r->propertyForKey("defaults"), Value(kPreferencesIdentifier));
      EXPECT_EQ(r->propertyForKey("PostNotification"), Value(kReloadNotification));
    }
  }
  EXPECT_EQ(page.specifierForID("copyright")->propertyForKey("footerText"), Value("Velumine 1.7.1 by Mirthwick"));
}

TEST_F(RootPage, PickingAThemeStoresItAndTellsTheExtension) {
  root_.makeFolder(std::string(kThemesFolder) + "/Vinyl/iPhone");
  auto& page = push<VeluminePrefsListController>();
  PSSpecifier& lockTheme = *page.specifiers().at(VeluminePrefsListController::kLockThemeRow);
  auto choice = ClassRegistry::shared().makePage(lockTheme.detailControllerClass());
  auto* items = dynamic_cast<PSListItemsController*>(choice.get());
  ASSERT_NE(items, nullptr);
  // The list page works on a copy of the row, so the choice can reach lockTheme below only through
  // the stored settings, not through a shared object.
  items->setSpecifier(lockTheme.clone());
  // The whole list of posted names is compared at the end, so anything posted while the pages were
  // made has to be cleared first. Exactly one post must follow.
  NotifyCenter::darwin().clearPostedNames();
  ASSERT_TRUE(items->listItemSelected(0));
  EXPECT_EQ(page.readPreferenceValue(lockTheme), Value("Vinyl"));
  EXPECT_EQ(NotifyCenter::darwin().postedNames(), std::vector<std::string>{kReloadNotification});
}

TEST_F(RootPage, VersionGoesWhereverTheFooterHasADollar) {
  struct Case {
    const char* name;
    Value footer;
    Value expected;
  } cases[] = {
      {"one", Value("Velumine $ by Mirthwick"), Value("Velumine 1.7.1 by Mirthwick")},
      {"two", Value("v$ ($)"), Value("v1.7.1 (1.7.1)")},
      {"adjacent", Value("$$"), Value("1.7.11.7.1")},
      {"none", Value("No version here"), Value("No version here")},
      {"empty", Value(""), Value("")},
      {"absent", Value(), Value()},
      {"not text", Value(7), Value(7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dictionary copyright = row({{"cell", Value("PSGroupCell")}, {"id", Value("copyright")}});
    // For the absent case the key is left out altogether, and the page must not add one.
    if (!c.footer.isNone()) copyright["footerText"] = c.footer;
    auto& page = pushWithList({Value(copyright)});
    EXPECT_EQ(page.specifierForID("copyright")->propertyForKey("footerText"), c.expected);
  }
}

TEST_F(RootPage, ListsThatLackThemeRowsAreLeftAlone) {
  root_.makeFolder(std::string(kThemesFolder) + "/Default/iPhone");
  struct Case {
    const char* name;
    std::size_t rows;
    const char* cell;
  } cases[] = {{"no rows", 0, "PSLinkListCell"}, {"three rows", 3, "PSLinkListCell"},
               {"switches at two and six", 8, "PSSwitchCell"}};
  // Three rows reach index two but not six; eight reach both, but as switches.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Array items;
    for (std::size_t i = 0; i < c.rows; ++i)
      items.emplace_back(row({{"cell", Value(c.cell)}, {"id", Value("r" + std::to_string(i))}}));
    auto& page = pushWithList(items);
    ASSERT_EQ(page.specifiers().size(), c.rows);
    for (auto& r : page.specifiers())
      if (r->cellType() != PSCellType::LinkList) {
        // A theme folder exists, so filling rows by index alone would give the switches at two and
        // six the value "Default".
        EXPECT_TRUE(r->values().empty()) << r->identifier();
      }
    EXPECT_NE(page.navigationItem().rightBarButtonItem(), nullptr);
  }
}

TEST_F(RootPage, HeartButtonShowsThePictureWhenItCanBeRead) {
  auto& bare = push<VeluminePrefsListController>();
  bare.specifiers();
  BarButtonItem* heart = bare.navigationItem().rightBarButtonItem();
  ASSERT_NE(heart, nullptr);
  EXPECT_FALSE(heart->hasImage());
  EXPECT_EQ(heart->style(), BarButtonItemStyle::Plain);

  // The picture is written only now, and a second page is pushed to see it, because the first
  // keeps the button it made without one.
  ASSERT_TRUE(writePng(root_.real(std::string(kBundleFolder) + "/heart.png"), 44, 44));
  auto& page = push<VeluminePrefsListController>();
  page.specifiers();
  heart = page.navigationItem().rightBarButtonItem();
  ASSERT_NE(heart, nullptr);
  EXPECT_EQ(heart->imagePath(), std::string(kBundleFolder) + "/heart.png");
  EXPECT_EQ(heart->style(), BarButtonItemStyle::Plain);
}

TEST_F(RootPage, LeavingPutsBackTheHostTintAfterAnyRoundTrip) {
  Window& window = *Application::shared().keyWindow();
  auto& root = push<VeluminePrefsListController>();
  EXPECT_EQ(navigation_->navigationBar().tintColor(), kPaneTint);
  EXPECT_EQ(window.tintColor(), kPaneTint);

  PSSpecifier* lockLink = root.specifierForID("offsets");
  ASSERT_NE(lockLink, nullptr);
  auto sub = ClassRegistry::shared().makePage(lockLink->detailControllerClass());
  ASSERT_NE(sub, nullptr);
  sub->setBundlePath(VL_BUNDLE_SOURCE);
  navigation_->pushViewController(std::move(sub), true);
  EXPECT_EQ(navigation_->navigationBar().tintColor(), kPaneTint);
  navigation_->popViewController(true);
  // Leaving the sub-page is not leaving the pane, so the host's tint must not come back yet.
  EXPECT_EQ(navigation_->navigationBar().tintColor(), kPaneTint);
  EXPECT_EQ(root.view().tintColor(), kPaneTint);

  navigation_->popViewController(true);
  EXPECT_EQ(navigation_->navigationBar().tintColor(), kHostTint);
  EXPECT_EQ(window.tintColor(), kHostTint);
  // Coming back from the sub-page must not have saved the pane's own tint over the host's.
  EXPECT_EQ(savedHostTint(), kHostTint);
}

}  // namespace
}  // namespace vl::test
