/*
 * Drives the colour page as a user meets it: a row on an opening page leads to a colour page, the
 * run loop is advanced until the picker arrives, and touches or direct reports then change the
 * colour. Results are read back from the settings file, the posted Darwin notification names and
 * the swatch in the opening row. Waits are explicit run loop advances in microseconds, needed both
 * for the picker to appear and for a change held back between two reports to come through. The
 * fixture keeps the opening page, so open() has to run before its row can be looked up.
 */
#include "colour/DMVLColourPickerController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>

#include "colour/DMVLColourPickerLinkCell.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/TableView.h"
#include "host/ui/EventGenerator.h"
#include "kit/PKColorMapView.h"
#include "tests/colour/ColourTestSupport.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/support/PaneTest.h"
#include "values/HSVColor.h"
#include "values/HexColour.h"

namespace vl {
namespace {

constexpr std::int64_t kDelay = DMVLColourPickerController::kPickerDelayMicros;

// A page with one colour row, and the colour page that row opens on top of it.
class ColourPage : public test::PaneTest {
 protected:
  // On return the picker does not exist yet. It needs kDelay of run loop time, which openPicker()
  // spends and the timing tests spend themselves.
  DMVLColourPickerController& open(const Dictionary& rowProperties = {}) {
    opener_ = &push("DMVLPSListController");
    opener_->addSpecifier(test::colourRow(opener_, rowProperties), false);
    // The page gets a clone, so the opener's own row stays in its table, where openerCell() finds
    // it later.
    auto& page = dynamic_cast<DMVLColourPickerController&>(push("DMVLColourPickerController",
                                                                 opener_->specifierForID("tintColour")->clone()));
    return page;
  }
  // Opens the page and lets the picker come.
  PKColorPickerView& openPicker(const Dictionary& rowProperties = {}) {
    DMVLColourPickerController& page = open(rowProperties);
    RunLoop::main().advance(kDelay);
    // A fatal ASSERT needs a function returning void, so the check in this function is an EXPECT.
    EXPECT_NE(page.colorPickerView(), nullptr);
    return *page.colorPickerView();
  }
  // Lays the picker out and lets its map's images arrive and the report gap
  // pass, so the map takes touches and the next change is reported.
  static bool mapTakesTouches(PKColorPickerView& picker) {
    // The order matters: layout comes first, then the wait for the map's queue, then a full second
    // of run loop time. A false result means the queue did not finish, so callers wrap the call in
    // ASSERT_TRUE.
    auto& map = dynamic_cast<PKColorMapView&>(picker.colorMapView().control());
    picker.layoutIfNeeded();
    if (!map.initializeQueue().waitUntilAllOperationsAreFinished()) return false;
    RunLoop::main().advance(1'000'000);
    return true;
  }
  // A failed ASSERT here leaves only store(), not the test that called it.
  void store(Dictionary d) { ASSERT_TRUE(PlistFile::write(settingsPath(), d).ok()); }
  // Reads the file afresh on each call, so a check sees what reached the disk. A missing key gives
  // a None value, which equals no colour string.
  Value stored(const std::string& key) {
    Dictionary file = PlistFile::read(settingsPath()).value();
    auto it = file.find(key);
    return it == file.end() ? Value() : it->second;
  }
  // The picker reports `c`, as after a pick well past the last report.
  static void pickerReports(PKColorPickerView& picker, const Colour& c) {
    // The second that passes first puts an earlier report outside the gap, so this one is not held
    // back.
    RunLoop::main().advance(1'000'000);
    picker.setColor(c);
    picker.sendActions();
  }
  // Asks the opener's table for the cell on each call instead of keeping a reference. A cell of
  // another class makes the cast throw std::bad_cast.
  DMVLColourPickerLinkCell& openerCell() {
    return dynamic_cast<DMVLColourPickerLinkCell&>(
        *opener_->table().cellForRow(opener_->specifierForID("tintColour")));
  }
  // Looks at direct subviews only, which is where the picker is placed. Each successful cast adds
  // 1.
  static std::size_t pickersIn(const View& table) {
    std::size_t n = 0;
    for (const auto& v : table.subviews()) n += dynamic_cast<const PKColorPickerView*>(v.get()) != nullptr;
    return n;
  }

  // The page from the latest open(), null before the first. A test that loops over cases gets a
  // new one on each pass.
  PSListController* opener_ = nullptr;
};

TEST_F(ColourPage, OneEmptyGroupAndThePickerAHundredthOfASecondLater) {
  DMVLColourPickerController& page = open();
  ASSERT_EQ(page.specifiers().size(), 1u);
  const PSSpecifier& group = *page.specifiers()[0];
  EXPECT_EQ(group.name(), " ");
  EXPECT_EQ(group.cellType(), PSCellType::Group);
  EXPECT_EQ(group.target(), &page);
  EXPECT_TRUE(group.setter().empty() && group.getter().empty() && group.detailControllerClass().empty());

  // Tests both sides of the limit: one microsecond short of the delay there is no picker, and the
  // next microsecond brings it.
  RunLoop::main().advance(kDelay - 1);
  EXPECT_EQ(page.colorPickerView(), nullptr);
  RunLoop::main().advance(1);
  ASSERT_NE(page.colorPickerView(), nullptr);
  const PKColorPickerView& picker = *page.colorPickerView();
  EXPECT_EQ(picker.superview(), &page.table());
  // 5 is flexible left margin (1) plus flexible right margin (4), so the size stays fixed when the
  // table's width changes.
  EXPECT_EQ(picker.autoresizingMask(), 5u);
  EXPECT_EQ(picker.backgroundColor(), Colour::clear());
  EXPECT_FALSE(picker.wantsAlpha());
  EXPECT_EQ(picker.alphaValue(), 1.0);
}

// On the phone the picker takes the table's full width and its height less 66 points: 504 - 66 =
// 438. On the pad it is a fixed 400 by 600, set 25 points down and centred: (768 - 400) / 2 = 184.
TEST_F(ColourPage, ThePickerFillsThePhoneTableAndIsCentredOnAPad) {
  struct Case {
    const char* device;
    Size table;
    Rect picker;
  } cases[] = {
      {"iphone", {320, 504}, {0, 0, 320, 438}},
      {"ipad", {768, 960}, {184, 25, 400, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    useDevice(c.device);
    PKColorPickerView& picker = openPicker();
    const TableView& table = dynamic_cast<const TableView&>(*picker.superview());
    EXPECT_EQ(table.frame().size, c.table);
    EXPECT_EQ(picker.frame(), c.picker);
  }
}

TEST_F(ColourPage, ThePickerKeepsItsSizeAndSharesAWidthChangeBetweenItsMargins) {
  useDevice("ipad");
  PKColorPickerView& picker = openPicker();
  View& table = *picker.superview();
  // The table grows by 1024 - 768 = 256 points. Each margin takes half, so x moves from 184 to 184
  // + 128 = 312.
  table.setFrame({0, 0, 1024, 704});
  EXPECT_EQ(picker.frame(), Rect(312, 25, 400, 600));
}

// However the device is held (opened sideways, turned after opening, turned
// back upright), the picker takes the page as it is now: every part lies on
// the page, the map shows the tiles a finger picks, a drag stores the colour
// under the finger and a tap on the information view opens the hex dialog.
TEST_F(ColourPage, ThePickerFitsThePageHoweverTheDeviceIsHeld) {
  enum class Held { OpenedSideways, TurnedAfterOpening, TurnedBack };
  // The expected map sides are multiples of the 16-point tile, and the map ends at the picker's
  // bottom edge. On the sideways iphone, 208 is 13 tiles and 14 + 208 = 222, the picker's height.
  struct Case {
    const char* device;
    Held held;
    Size table;
    Rect picker, map;
  } cases[] = {
      // Sideways the phone hides its status bar and lowers its navigation bar to 32 points.
      {"iphone", Held::OpenedSideways, {568, 288}, {0, 0, 568, 222}, {0, 14, 320, 208}},
      {"iphone", Held::TurnedAfterOpening, {568, 288}, {0, 0, 568, 222}, {0, 14, 320, 208}},
      {"iphone", Held::TurnedBack, {320, 504}, {0, 0, 320, 438}, {0, 118, 320, 320}},
      {"iphone6plus", Held::OpenedSideways, {736, 382}, {0, 0, 736, 316}, {0, 12, 496, 304}},
      {"iphone6plus", Held::TurnedAfterOpening, {736, 382}, {0, 0, 736, 316}, {0, 12, 496, 304}},
      {"iphone6plus", Held::TurnedBack, {414, 672}, {0, 0, 414, 606}, {0, 110, 400, 496}},
      {"ipad", Held::OpenedSideways, {1024, 704}, {312, 25, 400, 600}, {0, 104, 400, 496}},
      {"ipad", Held::TurnedAfterOpening, {1024, 704}, {312, 25, 400, 600}, {0, 104, 400, 496}},
      {"ipad", Held::TurnedBack, {768, 960}, {184, 25, 400, 600}, {0, 104, 400, 496}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(static_cast<int>(c.held)));
    // Both OpenedSideways and TurnedBack start in landscape. The turn further down goes to the
    // opposite of the start, so TurnedBack ends upright and TurnedAfterOpening ends sideways.
    const bool sideways = c.held != Held::TurnedAfterOpening;
    useDevice(c.device, "8.1.2", sideways ? Orientation::Landscape : Orientation::Portrait);
    store({{"TintColour", Value("#1f334a")}});
    PKColorPickerView& picker = openPicker();
    ASSERT_TRUE(mapTakesTouches(picker));
    if (c.held != Held::OpenedSideways)
      Application::shared().setOrientation(sideways ? Orientation::Portrait : Orientation::Landscape);
    // Waits again because the turn can resize the map, and the checks below need the images for
    // the new size.
    ASSERT_TRUE(mapTakesTouches(picker));

    View& table = *picker.superview();
    EXPECT_EQ(table.frame().size, c.table);
    EXPECT_EQ(picker.frame(), c.picker);
    auto& map = dynamic_cast<PKColorMapView&>(picker.colorMapView().control());
    EXPECT_EQ(map.frame(), c.map);
    const Rect page({0, 0}, table.frame().size);
    const Control& brightness = picker.brightnessSlider().control();
    // The slider by its track: its frame reaches past the track for the cursor's sake, upright too.
    const Rect track = brightness.alignmentRectForFrame(brightness.frame());
    // Frames are in the picker's coordinates and are converted to the table's before the
    // comparison. Touching the right or bottom edge is allowed, since the phone's picker is as
    // wide as the table.
    for (const auto& [part, frame] : {std::pair<const View*, Rect>{&map, map.frame()},
                                      {&picker.colorInfoView().control(), picker.colorInfoView().control().frame()},
                                      {&brightness, track}}) {
      const Rect onPage(picker.convertPoint(frame.origin, &table), frame.size);
      EXPECT_TRUE(page.contains(onPage.origin) && onPage.maxX() <= page.maxX() && onPage.maxY() <= page.maxY())
          << part->className() << " at " << onPage.x() << ", " << onPage.y();
    }
    ASSERT_NE(map.colorMapLayer(), nullptr);
    EXPECT_EQ(map.colorMapLayer()->frame().size, map.frame().size) << "drawn for the map as it is now";
    // The cursor stands on the stored colour's tile.
    HSVColor hsv;
    HSVColorFromUIColor(colourFromHexString("#1f334a"), hsv);
    const double columns = map.frame().width() / 16, rows = map.frame().height() / 16;
    // Hue picks the column and saturation the row, with full saturation at the top; adding 0.5
    // before truncating rounds to the nearest tile. For #1f334a, hue is about 0.589 and saturation
    // 0.581. On a map of 20 by 20 tiles that gives column 11.78, rounded to 12 (192 points), and
    // row 19 * 0.419 = 7.96, rounded to 8 (128 points).
    EXPECT_EQ(map.colorCursor().transform().tx, std::trunc(columns * hsv.h + 0.5) * 16);
    EXPECT_EQ(map.colorCursor().transform().ty, std::trunc((rows - 1) * (1 - hsv.s) + 0.5) * 16);

    // Along the top row to the last tile but one, through the table as a finger goes.
    const Point target = map.convertPoint({map.frame().width() - 24, 8}, &table);
    EventGenerator finger;
    ASSERT_TRUE(finger.drag(table, map.convertPoint({8, 8}, &table), target, 6, 0.1));
    RunLoop::main().advance(1'000'000);
    // Columns count from 0, so the last but one is columns - 2: with 20 columns, hue 18 / 20 =
    // 0.9. The top row means saturation 1, and the brightness stays that of the stored colour.
    const Colour expected = Colour::fromHSB((columns - 2) / columns, 1, hsv.v, 1);
    EXPECT_EQ(stored("TintColour"), Value(hexStringFromColour(expected)));

    const View& info = picker.colorInfoView().control();
    ASSERT_TRUE(finger.tap(table, info.convertPoint({33, 42}, &table)));
    AlertView* dialog = Application::shared().frontmostAlert();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Hex Value");
    // Answers the dialog so that it does not stay in front when the case ends.
    ASSERT_TRUE(finger.tapDialogButton(0));
  }
}

TEST_F(ColourPage, StartsFromTheStoredValueElseTheDefault) {
  struct Case {
    const char* name;
    std::optional<Value> stored;
    Value fallback;  // the row's "default"; none removes it
    Colour start;
  } cases[] = {
      {"default only", std::nullopt, Value("#FFFFFF"), Colour::white(1)},
      {"stored beats default", Value("#1f334a"), Value("#FFFFFF"), colourFromHexString("#1f334a")},
      {"stored, no default", Value("#1f334a"), Value(), colourFromHexString("#1f334a")},
      {"neither: clear, shown as black", std::nullopt, Value(), Colour::black()},
      {"stored without digits: black", Value("#zz"), Value("#FFFFFF"), Colour::black()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useDevice("iphone");
    // Removes what an earlier case stored, so that a case without a stored value really starts
    // without one.
    std::filesystem::remove(settingsPath());
    if (c.stored) store({{"TintColour", *c.stored}});
    // A None fallback passes through colourRow() as a removal, so the row then has no "default" at
    // all rather than an empty one.
    PKColorPickerView& picker = openPicker({{"default", c.fallback}});
    EXPECT_TRUE(test::nearColour(picker.color(), c.start, 1e-12));
  }
}

TEST_F(ColourPage, EveryReportIsStoredAnnouncedAndShownByTheOpeningRow) {
  PKColorPickerView& picker = openPicker();
  EXPECT_TRUE(openerCell().circle().backgroundColor() == Colour::white(1));
  struct Case {
    Colour picked;
    const char* hex;
  } cases[] = {
      {{1, 0, 0, 1}, "#ff0000"},
      {{0.5, 1, 0, 1}, "#7fff00"},  // truncated, never 80
      {colourFromHexString("#1f334a"), "#1f334a"},
  };
  // Clearing the names on each pass lets the comparison prove exactly one notification per report.
  // The half-red case shows the truncation: 0.5 * 255 = 127.5 is stored as 7f.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    NotifyCenter::darwin().clearPostedNames();
    pickerReports(picker, c.picked);
    EXPECT_EQ(stored("TintColour"), Value(c.hex));
    EXPECT_EQ(NotifyCenter::darwin().postedNames(), std::vector<std::string>{test::kReloadNotification});
    EXPECT_EQ(openerCell().circle().backgroundColor(), colourFromHexString(c.hex));
  }
}

TEST_F(ColourPage, ADragOnTheMapStoresTheColourWhereTheFingerStopped) {
  PKColorPickerView& picker = openPicker();
  ASSERT_TRUE(mapTakesTouches(picker));
  // In the 438-point picker the map starts at y 118; stop on column 3, row 2.
  EventGenerator finger;
  // The end point is the centre of the tile, x 56 and y 158, so small rounding cannot move it into
  // a neighbour. The map is 320 points wide, or 20 columns, hence the hue 3 / 20.
  ASSERT_TRUE(finger.drag(picker, {200, 300}, {3 * 16 + 8, 118 + 2 * 16 + 8}, 12, 0.2));
  EXPECT_NEAR(picker.currentHsvColor().h, 3 / 20.0, 1e-12);
  // Goes through the hex form because storing truncates each component; the swatch is compared
  // with the parsed string, not with the picker's exact colour.
  const std::string expected = hexStringFromColour(picker.color());
  RunLoop::main().advance(1'000'000);
  EXPECT_EQ(stored("TintColour"), Value(expected));
  EXPECT_EQ(openerCell().circle().backgroundColor(), colourFromHexString(expected));
}

// However the page is left while a change waits behind the picker's gap,
// the colour under the finger is stored and announced once, and nothing is
// left to run.
TEST_F(ColourPage, TheColourUnderTheFingerIsStoredHoweverThePageIsLeft) {
  const Point lastTile{4 * 16 + 8, 118 + 3 * 16 + 8}, oneFurther{5 * 16 + 8, 118 + 4 * 16 + 8};
  enum class Leave { FingerLifts, Back, CoveredByAnotherPage, ProgramEnds };
  struct Case {
    const char* name;
    bool stepsAgain;  // one more step inside the gap before leaving
    Leave leave;
  } cases[] = {
      {"the finger lifts", false, Leave::FingerLifts},
      {"back at once", false, Leave::Back},
      {"back after one more step", true, Leave::Back},
      {"another colour page opened over it", false, Leave::CoveredByAnotherPage},
      {"the program ends", false, Leave::ProgramEnds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(settingsPath());
    // Each pass ends by resetting host_, so later passes have to start a device again. The first
    // can use the one it finds.
    if (!host_) useDevice("iphone");
    PKColorPickerView& picker = openPicker();
    ASSERT_TRUE(mapTakesTouches(picker));
    // A reported step, then one inside the gap after it: that one is held back.
    EventGenerator finger;
    ASSERT_TRUE(finger.touchDown(picker, {200, 300}));
    finger.touchMove({190, 300});  // the pan begins
    finger.touchMove({3 * 16 + 8, 118 + 2 * 16 + 8});
    finger.wait(10'000);
    finger.touchMove(lastTile);
    if (c.stepsAgain) {
      finger.wait(10'000);
      finger.touchMove(oneFurther);
    }
    // Makes sure a change really is waiting; without it, leaving the page would have nothing to
    // flush and the case would prove nothing.
    ASSERT_TRUE(picker.hasPendingReport());
    // Read before leaving, because the picker may be destroyed along with its page or the host.
    const std::string underTheFinger = hexStringFromColour(picker.color());
    NotifyCenter::darwin().clearPostedNames();

    switch (c.leave) {
      case Leave::FingerLifts: finger.touchUp(); break;
      case Leave::Back: navigation_->popViewController(false); break;
      case Leave::CoveredByAnotherPage:
        push("DMVLColourPickerController", opener_->specifierForID("tintColour")->clone());
        break;
      case Leave::ProgramEnds: host_.reset(); break;
    }
    EXPECT_EQ(stored("TintColour"), Value(underTheFinger));
    EXPECT_EQ(NotifyCenter::darwin().postedNames(), std::vector<std::string>{test::kReloadNotification});
    // With the host still up, another second shows that no delayed report posts a second time.
    // After ProgramEnds only the file and the names already posted are checked.
    if (host_) {
      RunLoop::main().advance(1'000'000);
      EXPECT_EQ(NotifyCenter::darwin().postedNames().size(), 1u) << "nothing more once left";
      host_.reset();
    }
  }
}

TEST_F(ColourPage, ASecondRowRequestMakesNoSecondPicker) {
  DMVLColourPickerController& page = open();
  // The first reload falls while the picker is still due and the second once it is in the table.
  // Neither may lead to another picker.
  page.reloadSpecifiers();  // before the picker exists
  RunLoop::main().advance(kDelay);
  page.reloadSpecifiers();  // after
  RunLoop::main().advance(1'000'000);
  EXPECT_EQ(pickersIn(page.table()), 1u);
  EXPECT_EQ(page.specifiers().size(), 1u);
}

TEST_F(ColourPage, APageClosedBeforeItsPickerCameLeavesNothingToRun) {
  open();
  std::unique_ptr<ViewController> closed = navigation_->popViewController(false);
  // The pop hands ownership to the test, so this destroys the page before its delay has passed.
  // The advance that follows would run any callback still aimed at it.
  closed.reset();
  RunLoop::main().advance(1'000'000);
  EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(ColourPage, WithoutAnOpeningPageTheColourIsStillStored) {
  PKColorPickerView& picker = openPicker();
  auto& page = dynamic_cast<DMVLColourPickerController&>(*navigation_->topViewController());
  // Cuts the link to the opener while the picker stays live, so storing must not depend on having
  // a row to refresh.
  page.setParentController(nullptr);
  pickerReports(picker, Colour(0, 0, 1, 1));
  EXPECT_EQ(stored("TintColour"), Value("#0000ff"));
}

}  // namespace
}  // namespace vl
