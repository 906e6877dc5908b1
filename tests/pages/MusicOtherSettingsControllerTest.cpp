// The music-app page: the background mode shows only while the artwork is
// the background, and the two main switches keep each other off.

#include "pages/MusicOtherSettingsController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/foundation/UserDefaults.h"
#include "host/prefs/PSSwitchTableCell.h"
#include "host/prefs/TableView.h"
#include "pages/OffsetSettingsController.h"
#include "tests/support/PaneTest.h"
#include "tests/support/SettingsFile.h"

namespace vl::test {
namespace {

using ::testing::ElementsAre;

// Opens the real page on stored settings and compares its rows with the bundled list. Just one row
// comes and goes here, so every expectation is either the whole list or the list without the mode
// row.
class MusicPage : public PaneTest {
 protected:
  static std::vector<std::string> listIds(const char* list) {
    std::vector<std::string> ids;
    auto loaded = ResourceList::load(VL_BUNDLE_SOURCE, list, nullptr);
    for (auto& r : loaded->rows) ids.push_back(r->identifier());
    return ids;
  }
  static std::vector<std::string> allRows() { return listIds("MusicOtherPrefs"); }
  static std::vector<std::string> withoutMode() {
    std::vector<std::string> ids = allRows();
    // Erases by position, not by id, so it is right only while the list keeps BackgroundMode at
    // that index; the list test below holds it there.
    ids.erase(ids.begin() + MusicOtherSettingsController::kBackgroundModeRow);
    return ids;
  }
  // Writes both switches each time, since each one's handler can change the other.
  MusicOtherSettingsController& open(bool colours, bool artwork) {
    storeSettings({{"MusicColourFromArtwork", Value(colours)}, {"MusicArtworkBG", Value(artwork)}});
    return push<MusicOtherSettingsController>();
  }
  static void change(PSListController& page, const char* id, Value value) {
    PSSpecifier* row = page.specifierForID(id);
    ASSERT_NE(row, nullptr) << id;
    page.setValueForSpecifier(value, *row);
  }
  static bool switchShowsOn(PSListController& page, const char* id) {
    auto* cell = dynamic_cast<PSSwitchTableCell*>(page.table().cellForRow(page.specifierForID(id)));
    EXPECT_NE(cell, nullptr) << id;
    return cell && cell->control().isOn();
  }
};

TEST_F(MusicPage, ListHasTheRowsThePageReliesOnWhereItLooks) {
  auto list = ResourceList::load(VL_BUNDLE_SOURCE, "MusicOtherPrefs", nullptr);
  ASSERT_TRUE(list);
  // Stops the test before rows 2 and 3 are indexed on a list that is too short.
  ASSERT_GT(list->rows.size(), 3u);
  EXPECT_EQ(list->rows[2]->identifier(), "ArtworkBG");
  EXPECT_EQ(list->rows[2]->setter(), "setArtworkAsWall:specifier:");
  EXPECT_EQ(list->rows[3]->identifier(), "BackgroundMode");
  EXPECT_EQ(list->rows[3]->cellType(), PSCellType::LinkList);
  EXPECT_EQ(list->rows[3]->setter(), "");
  for (const Value& v : list->rows[3]->values()) EXPECT_TRUE(v.asInteger()) << v.describe();
  // The colours row may sit anywhere in the list, so it is searched for by id. The flag turns a
  // missing row into a failure instead of a check that never ran.
  bool colours = false;
  for (auto& row : list->rows) {
    if (row->identifier() == "colourFromArtwork") {
      colours = true;
      EXPECT_EQ(row->setter(), "setUseArtworkColours:specifier:");
    }
    if (row->cellType() == PSCellType::Group) continue;
    SCOPED_TRACE(row->identifier());
    EXPECT_TRUE(row->propertyForKey("key").isString());
    EXPECT_FALSE(row->propertyForKey("default").isNone());
    EXPECT_EQ(row->propertyForKey("PostNotification"), Value(kReloadNotification));
  }
  EXPECT_TRUE(colours);
}

TEST_F(MusicPage, ShowsTheModeOnlyWhileTheArtworkIsTheBackground) {
  // The stored value is read as a truth value whatever its type: 0 counts as off, and 2 as on just
  // like true.
  struct Case {
    const char* name;
    Dictionary stored;
    std::vector<std::string> expected;
  } cases[] = {
      {"no file", {}, withoutMode()},
      {"stored off", {{"MusicArtworkBG", Value(false)}}, withoutMode()},
      {"stored 0", {{"MusicArtworkBG", Value(0)}}, withoutMode()},
      {"stored on", {{"MusicArtworkBG", Value(true)}}, allRows()},
      {"stored 2", {{"MusicArtworkBG", Value(2)}}, allRows()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty start. The first one stores nothing, and values left from before
    // would otherwise decide its rows.
    std::filesystem::remove(settingsFile());
    storeSettings(c.stored);
    auto& page = push<MusicOtherSettingsController>();
    EXPECT_EQ(shownIds(page), c.expected);
  }
}

TEST_F(MusicPage, ArtworkOnTurnsColoursOffFirstThenSlidesTheModeIn) {
  auto& page = open(true, false);
  // Opening the page may post too, so the names are cleared to leave those of this change.
  NotifyCenter::darwin().clearPostedNames();
  const int syncs = UserDefaults::standard().synchronizeCount();
  change(page, "ArtworkBG", Value(true));
  EXPECT_EQ(storedSetting("MusicColourFromArtwork"), Value(0));
  // The mode row is in place before any time passes, and the reload later confirms the same list.
  EXPECT_EQ(shownIds(page), allRows());
  EXPECT_EQ(page.indexOfSpecifierID("BackgroundMode"), page.indexOfSpecifierID("ArtworkBG") + 1);
  // Two values are written but synchronized together, once.
  EXPECT_EQ(UserDefaults::standard().synchronizeCount(), syncs + 1);

  advance(OtherSettingsController::kReloadDelayMicros - 1);
  EXPECT_EQ(shownIds(page), allRows());
  advance(1);
  EXPECT_EQ(shownIds(page), allRows());
  // Turned off by the page and not by the user, so the cell has to be rebuilt from the stored 0 to
  // show it.
  EXPECT_FALSE(switchShowsOn(page, "colourFromArtwork"));
  EXPECT_TRUE(switchShowsOn(page, "ArtworkBG"));
  // One post for each write: the switch's own value, then the colours' 0.
  EXPECT_THAT(NotifyCenter::darwin().postedNames(), ElementsAre(kReloadNotification, kReloadNotification));
}

TEST_F(MusicPage, ArtworkOffSlidesTheModeOut) {
  auto& page = open(false, true);
  change(page, "ArtworkBG", Value(false));
  // The row leaves at once; the reload afterwards finds the same state in the settings and must
  // not bring it back.
  EXPECT_EQ(shownIds(page), withoutMode());
  EXPECT_EQ(storedSetting("MusicArtworkBG"), Value(false));
  advance(OtherSettingsController::kReloadDelayMicros);
  EXPECT_EQ(shownIds(page), withoutMode());
}

TEST_F(MusicPage, ColoursOnWhileArtworkIsOnTurnsArtworkOff) {
  auto& page = open(false, true);
  change(page, "colourFromArtwork", Value(true));
  EXPECT_EQ(storedSetting("MusicArtworkBG"), Value(0));
  EXPECT_EQ(storedSetting("MusicColourFromArtwork"), Value(true));
  // Turning colours on stores artwork as 0, which makes the mode row pointless, so it goes at once
  // and not with the reload.
  EXPECT_EQ(shownIds(page), withoutMode());
  advance(OtherSettingsController::kReloadDelayMicros);
  EXPECT_EQ(shownIds(page), withoutMode());
  EXPECT_FALSE(switchShowsOn(page, "ArtworkBG"));
  EXPECT_TRUE(switchShowsOn(page, "colourFromArtwork"));
}

// The handler takes the row out only if it finds it at its usual index, 3. Moved to 5 it is left
// alone, so no other row is removed by mistake, and the reload then rebuilds the list from the
// settings, which drops the two extra rows as well.
TEST_F(MusicPage, ColoursOnRemovesTheModeOnlyAtItsOwnPlace) {
  auto& page = open(false, true);
  // Two rows slid in above it (as a second quick "ArtworkBG" change would do): it sits at 5 now.
  page.insertSpecifier(PSSpecifier::preferenceSpecifierNamed("a", &page, {}, {}, {}, PSCellType::StaticText),
                       page.specifierAtIndex(0), false);
  page.insertSpecifier(PSSpecifier::preferenceSpecifierNamed("b", &page, {}, {}, {}, PSCellType::StaticText),
                       page.specifierAtIndex(0), false);
  // Both rows went in below row 0, which moves the mode row from 3 to 5.
  ASSERT_EQ(page.indexOfSpecifierID("BackgroundMode"), 5);
  change(page, "colourFromArtwork", Value(true));
  EXPECT_EQ(page.indexOfSpecifierID("BackgroundMode"), 5);
  advance(OtherSettingsController::kReloadDelayMicros);
  EXPECT_EQ(shownIds(page), withoutMode());
}

TEST_F(MusicPage, ColoursOffOnlyStoresAndReloads) {
  auto& page = open(true, false);
  // Empties the record of row changes, so the empty result below speaks for this change alone.
  page.takeRowChanges();
  const int syncs = UserDefaults::standard().synchronizeCount();
  change(page, "colourFromArtwork", Value(false));
  EXPECT_TRUE(page.takeRowChanges().empty());
  EXPECT_EQ(storedSetting("MusicColourFromArtwork"), Value(false));
  // The switch still synchronizes and schedules a reload although no row moves at once.
  EXPECT_EQ(UserDefaults::standard().synchronizeCount(), syncs + 1);
  // The rebuild reads what is stored by then.
  storeSettings({{"MusicArtworkBG", Value(true)}});
  advance(OtherSettingsController::kReloadDelayMicros);
  // The mode row can only have come from a rebuild, since the artwork value was stored without
  // going through the page.
  EXPECT_EQ(shownIds(page), allRows());
}

TEST_F(MusicPage, OffsetPageShowsItsListWhateverIsStored) {
  // Turns on settings of both the music and the lock page, to show that the offset page filters
  // nothing by them and shows its list in full.
  storeSettings({{"MusicArtworkBG", Value(true)}, {"LSArtworkBG", Value(true)}, {"LSCustomOffsets", Value(true)}});
  auto& page = push<OffsetSettingsController>();
  EXPECT_EQ(shownIds(page), listIds("OffsetPrefs"));
}

}  // namespace
}  // namespace vl::test
