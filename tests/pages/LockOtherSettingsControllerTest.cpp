// The lock-screen page: which rows each stored state shows, how each switch
// moves rows at once, and what the page settles on 0.3 s later.

#include "pages/LockOtherSettingsController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "host/foundation/UserDefaults.h"
#include "host/prefs/PSSwitchTableCell.h"
#include "host/prefs/TableView.h"
#include "tests/support/PaneTest.h"
#include "tests/support/SettingsFile.h"

namespace vl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Waiting this long and then one microsecond more pins the reload to its exact moment: still the
// old rows before, the settled rows after.
constexpr std::int64_t kJustBefore = OtherSettingsController::kReloadDelayMicros - 1;

// The four settings that decide which rows show, all off and mode 0 unless a test says otherwise.
// file() writes every one of them, so a state left by an earlier case cannot leak into the next.
struct Stored {
  bool colours = false, artwork = false, keep = false;
  int mode = 0;
  Dictionary file() const {
    return {{"LSColourFromArtwork", Value(colours)},
            {"LSArtworkBG", Value(artwork)},
            {"LSKeepColoursForNotifications", Value(keep)},
            {"LSBackgroundMode", Value(mode)}};
  }
};

// Drives the real page in a navigation stack and compares the ids it shows with ids taken from the
// bundled list. Tests name rows by their position in that list: 6 depends on the colours switch, 8
// on artwork, 9 needs both off, 10 to 12 are the colour group and 13 is blending.
class LockPage : public PaneTest {
 protected:
  // The ids of "LockOtherPrefs" at these positions, in list order.
  static std::vector<std::string> rows(std::initializer_list<std::size_t> positions) {
    // Loaded once and kept for the whole run, as the list file does not change between tests.
    static const std::vector<std::string> all = [] {
      std::vector<std::string> ids;
      auto list = ResourceList::load(VL_BUNDLE_SOURCE, "LockOtherPrefs", nullptr);
      for (auto& r : list->rows) ids.push_back(r->identifier());
      return ids;
    }();
    std::vector<std::string> ids;
    // The set sorts the positions and drops repeats, so the result is in list order with each id
    // once. A row the page inserted twice, or in the wrong place, therefore fails the comparison.
    // at() throws on a position past the end.
    for (std::size_t p : std::set<std::size_t>(positions)) ids.push_back(all.at(p));
    return ids;
  }

  LockOtherSettingsController& open(const Stored& s) {
    // Stored before the push, because the page picks its rows from the settings when it is built.
    storeSettings(s.file());
    return push<LockOtherSettingsController>();
  }

  // A change of a row's control, as the host reports it: through the row's setter.
  static void change(PSListController& page, const char* id, Value value) {
    PSSpecifier* row = page.specifierForID(id);
    // The assertion leaves only this helper when it fails; the calling test goes on.
    ASSERT_NE(row, nullptr) << id << " is not shown";
    // Discards the row changes recorded so far, such as those from opening the page.
    page.takeRowChanges();
    page.setValueForSpecifier(value, *row);
  }

  // Reads the control in the table cell, not the stored value, so it tells whether the screen
  // caught up with a write. A missing cell fails here as well as returning false, so a caller that
  // expects false cannot pass by accident.
  static bool switchShowsOn(PSListController& page, const char* id) {
    auto* cell = dynamic_cast<PSSwitchTableCell*>(page.table().cellForRow(page.specifierForID(id)));
    EXPECT_NE(cell, nullptr) << id;
    return cell && cell->control().isOn();
  }
};

// --- The list the page relies on --------------------------------------------

TEST_F(LockPage, ListHasTheRowsThePageReliesOnWhereItLooks) {
  auto list = ResourceList::load(VL_BUNDLE_SOURCE, "LockOtherPrefs", nullptr);
  ASSERT_TRUE(list);
  // An assertion rather than an expectation, since the indexing below goes up to 13 and must not
  // run on a shorter list.
  ASSERT_EQ(list->rows.size(), 14u) << "positions 10 to 13 must be the last rows";
  struct Expect {
    std::size_t position;
    const char* id;
    PSCellType cell;
    const char* setter;
  } expected[] = {
      {5, "colourFromArtwork", PSCellType::Switch, "setUseArtworkColours:specifier:"},
      {6, "keepColoursForNotifications", PSCellType::Switch, "setKeepColoursForNotifications:specifier:"},
      {7, "ArtworkBG", PSCellType::Switch, "setArtworkAsWall:specifier:"},
      {8, "LSBackgroundMode", PSCellType::LinkList, "setBackgroundMode:specifier:"},
      {9, "NoBlur", PSCellType::Switch, ""},
      {10, "colGroup", PSCellType::Group, ""},
      {13, "LSControlBlending", PSCellType::Switch, ""},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.id);
    PSSpecifier& row = *list->rows[e.position];
    EXPECT_EQ(row.identifier(), e.id);
    EXPECT_EQ(row.cellType(), e.cell);
    EXPECT_EQ(row.setter(), e.setter);
  }
  EXPECT_NE(list->rows[11]->cellType(), PSCellType::Group);
  EXPECT_NE(list->rows[12]->cellType(), PSCellType::Group);
  // The page compares the mode as a number to decide about blending, so every choice must be an
  // integer. Titles and values are paired by index, hence the equal counts.
  for (const Value& v : list->rows[8]->values()) EXPECT_TRUE(v.asInteger()) << v.describe();
  EXPECT_EQ(list->rows[8]->titles().size(), list->rows[8]->values().size());
  for (auto& row : list->rows) {
    // Group rows are headings with no setting behind them, so they are left out of the checks on
    // key, default and notification.
    if (row->cellType() == PSCellType::Group) continue;
    SCOPED_TRACE(row->identifier());
    EXPECT_TRUE(row->propertyForKey("key").isString());
    // With no settings file there is nothing but the default to show.
    EXPECT_FALSE(row->propertyForKey("default").isNone());
    EXPECT_EQ(row->propertyForKey("defaults"), Value(kPreferencesIdentifier));
    EXPECT_EQ(row->propertyForKey("PostNotification"), Value(kReloadNotification));
  }
}

// --- Rows by stored state ------------------------------------------------------

class LockPageRule : public LockPage, public ::testing::WithParamInterface<const char*> {};

// Tries every combination listed in the table on each system version. The rules it spells out: 6
// shows with colours on, 8 with artwork on, 9 with both off, 10 to 12 unless colours are on and
// not kept, and 13 with artwork on and a mode below 2.
TEST_P(LockPageRule, ShowsTheRowsOfEveryStoredState) {
  DeviceProfile device = *DeviceProfile::named("iphone");
  device.systemVersion = GetParam();
  useDevice(device);
  // Read after useDevice, which is what makes the flag match the version under test.
  const bool older = !isIOS81OrLater;

  // One row stands for every combination of its lists. "artwork, blended mode" opens 1 x 1 x 2 x 3
  // = 6 pages and expects the same rows on each, which shows that keep has no effect while colours
  // are off. The mode -4 is there because anything below 2 counts as blended, not just 0 and 1.
  struct Row {
    const char* name;
    std::vector<bool> colours, artwork, keep;
    std::vector<int> modes;
    std::initializer_list<std::size_t> dependents;
  } table[] = {
      {"neither", {false}, {false}, {false, true}, {0, 2}, {9, 10, 11, 12}},
      {"colours, not kept", {true}, {false}, {false}, {0, 3}, {6}},
      {"colours, kept", {true}, {false}, {true}, {1, 2}, {6, 10, 11, 12}},
      {"artwork, blended mode", {false}, {true}, {false, true}, {0, 1, -4}, {8, 10, 11, 12, 13}},
      {"artwork, plain mode", {false}, {true}, {false, true}, {2, 3}, {8, 10, 11, 12}},
      {"both, not kept, blended", {true}, {true}, {false}, {0, 1}, {6, 8, 13}},
      {"both, not kept, plain", {true}, {true}, {false}, {2}, {6, 8}},
      {"both, kept, blended", {true}, {true}, {true}, {1}, {6, 8, 10, 11, 12, 13}},
      {"both, kept, plain", {true}, {true}, {true}, {2, 7}, {6, 8, 10, 11, 12}},
  };
  for (const Row& row : table) {
    // These show in every state. Position 1 joins them before iOS 8.1, so for 7.1.2 and 8.0.2
    // here; the rest depends on the settings.
    std::set<std::size_t> positions{0, 2, 3, 4, 5, 7};
    if (older) positions.insert(1);
    positions.insert(row.dependents.begin(), row.dependents.end());
    std::vector<std::string> expected;
    // rows() takes a braced list, not a set, so the ids are fetched one by one; the set already
    // has them in list order.
    for (std::size_t p : positions) expected.push_back(rows({p})[0]);
    for (bool c : row.colours)
      for (bool a : row.artwork)
        for (bool k : row.keep)
          for (int m : row.modes) {
            // Names the failing combination, for example "neither c0 a0 k1 m2".
            SCOPED_TRACE(std::string(row.name) + " c" + std::to_string(c) + " a" + std::to_string(a) + " k" +
                         std::to_string(k) + " m" + std::to_string(m));
            auto& page = open({c, a, k, m});
            EXPECT_EQ(shownIds(page), expected);
            // Each page is removed before the next is opened, so the pages do not pile up and
            // react to later settings.
            navigation_->popViewController(false);
          }
  }
}

INSTANTIATE_TEST_SUITE_P(SystemVersions, LockPageRule, ::testing::Values("7.1.2", "8.0.2", "8.1", "10.0"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest does not accept dots in test names, so 8.0.2 becomes
                           // v8_0_2.
                           std::replace(name.begin(), name.end(), '.', '_');
                           return "v" + name;
                         });

TEST_F(LockPage, NoSettingsFileReadsTheDefaults) {
  auto& page = push<LockOtherSettingsController>();
  // The same rows as with everything stored off. Position 1 is missing, so the fixture's usual
  // device counts as iOS 8.1 or later.
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 9, 10, 11, 12}));
}

TEST_F(LockPage, OutOfRangeModesKeepTheirSide) {
  auto& huge = open({false, true, false, 0});
  // 4294967297 is 2^32 + 1. Compared in 64 bits it is at least 2 and hides blending; cut to 32
  // bits it would be 1 and show it. The artwork setting stays on from open, as blending could not
  // appear in the second half without it.
  storeSettings({{"LSBackgroundMode", Value(4294967297LL)}});  // wraps to 1 in 32 bits
  huge.reloadSpecifiers();
  EXPECT_THAT(shownIds(huge), ::testing::Not(::testing::Contains("LSControlBlending")));
  // The opposite trap: -2^32 + 2 is negative, so it belongs on the blended side, but cut to 32
  // bits it would be 2 and hide the row.
  storeSettings({{"LSBackgroundMode", Value(-4294967294LL)}});  // wraps to 2
  huge.reloadSpecifiers();
  EXPECT_THAT(shownIds(huge), ::testing::Contains("LSControlBlending"));
}

// --- "colourFromArtwork" ---------------------------------------------------------

TEST_F(LockPage, ColoursOnSlidesKeepInAndNoBlurOutThenSettles) {
  // Starts with everything off, so row 9 and the colour group are showing.
  auto& page = open({});
  NotifyCenter::darwin().clearPostedNames();
  change(page, "colourFromArtwork", Value(true));

  EXPECT_EQ(storedSetting("LSColourFromArtwork"), Value(true));
  EXPECT_EQ(storedSetting("LSArtworkBG"), Value(0));
  // One post for each write: the switch's own value, and the 0 for artwork, which is written even
  // though artwork was off already.
  EXPECT_EQ(NotifyCenter::darwin().postedNames(),
            (std::vector<std::string>{kReloadNotification, kReloadNotification}));
  // Only the direct neighbours move at once, 6 in and 9 out. The colour group no longer belongs
  // here, as colours are on and not kept, but it stays until the reload takes it away.
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7, 10, 11, 12}));
  EXPECT_EQ(page.indexOfSpecifierID("keepColoursForNotifications"), page.indexOfSpecifierID("colourFromArtwork") + 1);

  advance(kJustBefore);
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7, 10, 11, 12}));
  advance(1);
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7}));
}

TEST_F(LockPage, ColoursOnWhileArtworkIsOnTurnsArtworkOff) {
  auto& page = open({false, true, false, 0});
  ASSERT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13}));
  change(page, "colourFromArtwork", Value(true));

  EXPECT_EQ(storedSetting("LSArtworkBG"), Value(0));
  // Mode row 8 gives way to 6 at once, while blending and the colour group are left for the
  // reload.
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13}));

  advance(OtherSettingsController::kReloadDelayMicros);
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7}));
  // The reload builds the cell from the stored 0; the user never touched this switch.
  EXPECT_FALSE(switchShowsOn(page, "ArtworkBG"));
  EXPECT_TRUE(switchShowsOn(page, "colourFromArtwork"));
}

// Both cases must give the same list from different starts. With keep on, the group is already
// there and a second append would show its three rows twice; with keep off it was hidden and has
// to be added.
TEST_F(LockPage, ColoursOffAppendsTheColourGroupOnlyWhenItWasHidden) {
  struct Case {
    const char* name;
    bool keep;
    std::vector<std::string> immediately;
  } cases[] = {
      {"kept: already shown", true, rows({0, 2, 3, 4, 5, 7, 9, 10, 11, 12})},
      {"not kept: appended once", false, rows({0, 2, 3, 4, 5, 7, 9, 10, 11, 12})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& page = open({true, false, c.keep, 0});
    change(page, "colourFromArtwork", Value(false));
    EXPECT_EQ(shownIds(page), c.immediately);
    // NoBlur goes back in directly below ArtworkBG, ahead of the group, and not at the end with
    // the appended rows.
    EXPECT_EQ(page.indexOfSpecifierID("NoBlur"), page.indexOfSpecifierID("ArtworkBG") + 1);
    advance(OtherSettingsController::kReloadDelayMicros);
    EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 9, 10, 11, 12}));
    navigation_->popViewController(false);
  }
}

// --- "ArtworkBG" -----------------------------------------------------------------

TEST_F(LockPage, ArtworkOnWithColoursKeptAppendsNothing) {
  auto& page = open({true, false, true, 3});
  change(page, "ArtworkBG", Value(true));
  // Row 6 leaves and 8 comes in. The colour group was visible already because colours were kept,
  // so the step that appends the last rows is skipped altogether.
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12}));
  EXPECT_EQ(page.indexOfSpecifierID("LSBackgroundMode"), page.indexOfSpecifierID("ArtworkBG") + 1);
  EXPECT_EQ(storedSetting("LSColourFromArtwork"), Value(0));

  advance(OtherSettingsController::kReloadDelayMicros);
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12}));  // mode 3 hides blending
  EXPECT_FALSE(switchShowsOn(page, "colourFromArtwork"));
}

TEST_F(LockPage, ArtworkOnWithColoursNotKeptAppendsTheGroupAndBlendingWhateverTheMode) {
  auto& page = open({true, false, false, 3});
  change(page, "ArtworkBG", Value(true));
  // Here the group was hidden, so 10 to 13 are appended as one block, blending included. Mode 3
  // does not allow blending, and the reload removes it again.
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13}));
  advance(OtherSettingsController::kReloadDelayMicros);
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12}));
}

TEST_F(LockPage, ArtworkOnFromNeitherShowsBlendingOnlyAfterTheReload) {
  auto& page = open({false, false, false, 0});
  change(page, "ArtworkBG", Value(true));
  // The group was already showing, so nothing is appended and blending is missing although mode 0
  // calls for it. The reload, which applies the full rules, brings it in.
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12}));
  advance(kJustBefore);
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12}));
  advance(1);
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13}));
}

TEST_F(LockPage, ArtworkOffSlidesModeAndBlendingOutAndNoBlurIn) {
  auto& page = open({false, true, false, 0});
  change(page, "ArtworkBG", Value(false));
  // 8 and 13 go and 9 returns. This is already what the stored state calls for, so the reload
  // changes nothing.
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 9, 10, 11, 12}));
  advance(OtherSettingsController::kReloadDelayMicros);
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 7, 9, 10, 11, 12}));
}

// --- "LSBackgroundMode" and "keepColoursForNotifications" -----------------------

TEST_F(LockPage, BackgroundModeMovesBlendingAtOnceWithoutAReload) {
  struct Case {
    const char* name;
    int from, to;
    std::vector<std::string> after;
  } cases[] = {
      {"2 removes it", 0, 2, rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12})},
      {"3 removes it", 1, 3, rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12})},
      {"1 while shown: no change", 0, 1, rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13})},
      {"0 while absent: appended once", 2, 0, rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& page = open({false, true, false, c.from});
    // Unlike the two main switches, this setter must not synchronize, so the count is compared
    // before and after the change.
    const int syncs = UserDefaults::standard().synchronizeCount();
    change(page, "LSBackgroundMode", Value(c.to));
    EXPECT_EQ(shownIds(page), c.after);
    EXPECT_EQ(storedSetting("LSBackgroundMode"), Value(c.to));
    EXPECT_EQ(UserDefaults::standard().synchronizeCount(), syncs);
    // No rebuild follows: a rule-changing value stored behind the page's back stays unseen.
    storeSettings({{"LSArtworkBG", Value(false)}});
    // Waits out the delay a reload would need. Had one run, artwork stored as off would have
    // removed 8 and 13 and brought back 9.
    advance(OtherSettingsController::kReloadDelayMicros);
    EXPECT_EQ(shownIds(page), c.after);
    navigation_->popViewController(false);
  }
}

TEST_F(LockPage, KeepColoursOffThenOnMovesTheGroupToTheEnd) {
  auto& page = open({true, false, true, 0});
  change(page, "keepColoursForNotifications", Value(false));
  // Removes the three group rows at once; turning the switch on again appends them at the end.
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7}));
  change(page, "keepColoursForNotifications", Value(true));
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7, 10, 11, 12}));
  EXPECT_EQ(storedSetting("LSKeepColoursForNotifications"), Value(true));
  // Colours stored as off would make a rebuild drop row 6 and show 9, so the unchanged list proves
  // that this switch schedules no reload.
  storeSettings({{"LSColourFromArtwork", Value(false)}});
  advance(OtherSettingsController::kReloadDelayMicros);
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7, 10, 11, 12}));
}

TEST_F(LockPage, KeepColoursOffLeavesBlendingThatFollowsTheGroup) {
  // Both switches stored on (written by something other than this page).
  auto& page = open({true, true, true, 0});
  ASSERT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}));
  // Blending sits right behind the group but is not part of it. Exactly three rows may go;
  // removing everything from the group to the end would take 13 as well.
  change(page, "keepColoursForNotifications", Value(false));
  EXPECT_EQ(shownIds(page), rows({0, 2, 3, 4, 5, 6, 7, 8, 13}));
}

// --- Timing and lifetime ---------------------------------------------------------

TEST_F(LockPage, TwoSwitchesWithinTheDelayReloadTwiceAndEndOnTheLastValues) {
  auto& page = open({});
  const int syncs = UserDefaults::standard().synchronizeCount();
  // Taking this change as time 0, its reload is due at 300,000 microseconds. The second change
  // comes at 100,000 and is due at 400,000; it does not cancel or postpone the first.
  change(page, "colourFromArtwork", Value(true));
  advance(100'000);
  change(page, "ArtworkBG", Value(true));
  // Each switch synchronizes once, however many values it writes.
  EXPECT_EQ(UserDefaults::standard().synchronizeCount(), syncs + 2);
  EXPECT_EQ(storedSetting("LSColourFromArtwork"), Value(0));
  EXPECT_EQ(storedSetting("LSArtworkBG"), Value(true));

  const std::vector<std::string> settled = rows({0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13});
  // 100,000 + 199,999 = 299,999, one microsecond short of the first reload.
  advance(199'999);
  EXPECT_NE(shownIds(page), settled);
  advance(1);  // the first reload, from the values stored by now
  EXPECT_EQ(shownIds(page), settled);
  page.takeRowChanges();
  advance(100'000);  // the second
  EXPECT_EQ(shownIds(page), settled);
  // Both reloads have run and neither scheduled another.
  EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

TEST_F(LockPage, APageLeftBeforeItsReloadIsNotTouched) {
  auto& page = open({});
  change(page, "ArtworkBG", Value(true));
  // The reference to the page dangles from here on, so only the stored settings may be checked.
  // The pending reload must notice that its page is gone.
  navigation_->popViewController(false);  // and destroyed
  advance(OtherSettingsController::kReloadDelayMicros);
  EXPECT_EQ(storedSetting("LSArtworkBG"), Value(true));
}

// The base page answers the same selectors as its subclasses but does nothing with them: no store,
// no post, no reload. A page that wants its switches saved has to supply its own handlers.
TEST_F(LockPage, TheBaseHandlersStoreNothing) {
  OtherSettingsController page;
  for (const char* selector : {"setUseArtworkColours:specifier:", "setArtworkAsWall:specifier:"}) {
    SCOPED_TRACE(selector);
    auto row = PSSpecifier::preferenceSpecifierNamed("Switch", &page, selector, {}, {}, PSCellType::Switch);
    // The row gets a key, a domain and a notification so that a write through the ordinary path
    // would be noticed; without them the checks below would pass for lack of anything to write.
    row->setProperty(Value("LSArtworkBG"), "key");
    row->setProperty(Value(kPreferencesIdentifier), "defaults");
    row->setProperty(Value(kReloadNotification), "PostNotification");
    NotifyCenter::darwin().clearPostedNames();
    page.setValueForSpecifier(Value(true), *row);
    EXPECT_TRUE(storedSetting("LSArtworkBG").isNone());
    EXPECT_THAT(NotifyCenter::darwin().postedNames(), IsEmpty());
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
  }
}

}  // namespace
}  // namespace vl::test
