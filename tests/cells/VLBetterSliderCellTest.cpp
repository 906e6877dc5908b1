/*
 * Drives the slider cell as a user would: tap the entry button, type a number, press a dialog
 * button. An accepted number moves the slider, goes into the settings file at once and is
 * announced by a notification after a delay; a refused one leads to an error dialog and back to an
 * empty entry. Time comes from a manual clock, so delayed posts happen when a test advances the
 * run loop. The application's dialogs, the posted names and isPad are shared by the whole process
 * and have to be put back between tests.
 */
#include "cells/VLBetterSliderCell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <limits>

#include "base/DeviceEnvironment.h"
#include "host/foundation/Clock.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/UserDefaults.h"
#include "host/prefs/PSRootController.h"
#include "host/prefs/TableView.h"
#include "host/ui/Application.h"
#include "host/ui/Device.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/HostEnvironment.h"
#include "host/ui/ScreenParts.h"
#include "host/ui/Toolbar.h"
#include "module/PaneClasses.h"
#include "pages/OffsetSettingsController.h"
#include "tests/support/TempRoot.h"

namespace vl {
namespace {

// The domain picks the file that stored() reads, the key picks the entry in it. Both must match
// what sliderRow puts on the row.
constexpr const char* kDomain = "com.example.slider-test";
constexpr const char* kKey = "LSArtworkOffsetX";
constexpr const char* kNotification = "com.example.slider-test/ReloadPrefs";

// Reading skips leading white space, takes at most one sign and then digits up to the first other
// character: 3.9 gives 3, and "- 5" gives 0 because a space follows the sign. Numbers too large
// for 64 bits stop at the nearest limit instead of wrapping, as a wrapped value could pass the
// bounds check.
TEST(VLBetterSliderCellReading, TypedTextReadsAsSaturatedInteger) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"", 0},
      {"42", 42},
      {"-42", -42},
      {"+8", 8},
      {"007", 7},
      {"12abc", 12},
      {" 7", 7},
      {"\t\n -3", -3},
      // Any of Unicode's white space: no-break, ideographic, line separator.
      {"\xC2\xA0" "7", 7},
      {"\xE3\x80\x80\xE2\x80\xA8-12", -12},
      {"\xC2\xA1" "7", 0},  // an inverted exclamation mark is not space
      {"-", 0},
      {"+", 0},
      {"- 5", 0},
      {"abc12", 0},
      {"3.9", 3},
      {"-3.9", -3},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"-9223372036854775808", kMin},
      {"-9223372036854775809", kMin},
      // 2^64 + 10 would wrap to 10, well inside any slider's bounds.
      {"18446744073709551626", kMax},
      {"-18446744073709551626", kMin},
      {"99999999999999999999999999999999999999999", kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(VLBetterSliderCell::integerValueOfText(c.text), c.expected);
  }
}

// Member order matters, as destruction runs backwards: the cell goes before the row it points to,
// and the host before the clock and folder it was given.
class VLBetterSliderCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.emplace(HostEnvironment::Options{.device = DeviceProfile{}, .root = root_.path(), .clock = &clock_});
    // The flag is global, and most tests here expect the phone's keyboard with its toolbar.
    isPad = false;
    // Posted names add up over the whole process; the checks below expect to see their own posts
    // alone.
    NotifyCenter::darwin().clearPostedNames();
    row_ = sliderRow(-10, 10);
    cell_ = VLBetterSliderCell::make(PSTableCell::kDefaultStyle, "PSSliderCell", row_.get());
  }

  void TearDown() override {
    // The scope runs what is left of the delayed work, so none reaches the next test.
    host_.reset();
    cell_.reset();
    // One test turns the flag on, and later suites in this process must not inherit it.
    isPad = false;
  }

  // Bounds are passed as Value, so a row can have whole or fractional limits. Note that
  // setProperty takes the value first and the key second.
  static std::unique_ptr<PSSpecifier> sliderRow(Value min, Value max) {
    auto row = std::make_unique<PSSpecifier>();
    row->setName("Horizontal offset");
    row->setCellType(PSCellType::Slider);
    row->setProperty(kKey, "key");
    row->setProperty(kDomain, "defaults");
    row->setProperty(kNotification, "PostNotification");
    row->setProperty(std::move(min), "min");
    row->setProperty(std::move(max), "max");
    return row;
  }

  void remake(Value min, Value max) {
    // The old cell points to the old row, so it has to go before the row is replaced.
    cell_.reset();
    row_ = sliderRow(std::move(min), std::move(max));
    cell_ = VLBetterSliderCell::make(PSTableCell::kDefaultStyle, "PSSliderCell", row_.get());
  }

  static AlertView* front() { return Application::shared().frontmostAlert(); }
  // Null both when no dialog is up and when the front one has no text field, so tests assert it
  // before use.
  static TextField* field() { return front() ? front()->textFieldAtIndex(0) : nullptr; }

  // What a user does: tap the row's right end, type, press "Enter".
  void enter(const std::string& text) {
    // A failed ASSERT leaves this helper but not the calling test. Button 1 is "Enter"; 0 is
    // "Cancel".
    ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
    ASSERT_NE(field(), nullptr);
    field()->typeText(text);
    ASSERT_TRUE(EventGenerator().tapDialogButton(1));
  }

  // Reads the file from disk each time, so it sees what another process would see and not a value
  // held by the cell. A missing file and a missing key both give no value.
  Value stored() const {
    auto file = PlistFile::read(PSRootController::settingsPath(kDomain));
    return file.ok() ? Value(*file)[kKey] : Value();  // no file: nothing stored
  }

  static std::vector<std::string> posts() { return NotifyCenter::darwin().postedNames(); }

  test::TempRoot root_;
  ManualClock clock_;
  std::optional<HostEnvironment> host_;
  std::unique_ptr<PSSpecifier> row_;
  std::unique_ptr<VLBetterSliderCell> cell_;
};

// --- The cell and its entry button -----------------------------------------

TEST_F(VLBetterSliderCellTest, MadeWithTheDefaultStyleWhateverIsAsked) {
  // Style 3 is asked for on purpose; the cell has to ignore it but keep the reuse identifier and
  // the row.
  auto cell = VLBetterSliderCell::make(3, "reuse", row_.get());
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->style(), PSTableCell::kDefaultStyle);
  EXPECT_EQ(cell->reuseIdentifier(), "reuse");
  EXPECT_EQ(cell->specifier(), row_.get());
  EXPECT_FLOAT_EQ(cell->control().minimumValue(), -10);
  EXPECT_FLOAT_EQ(cell->control().maximumValue(), 10);
}

// The button starts 50 points from the right edge: at 270 in a row 320 wide, at 364 after the row
// grows to 414. A touch at 364 hits it, one at 363 does not.
TEST_F(VLBetterSliderCellTest, EntryButtonCoversTheRightmostFiftyPointsAndFollowsTheEdge) {
  Button& button = cell_->entryButton();
  EXPECT_EQ(button.superview(), cell_.get());
  EXPECT_EQ(button.buttonType(), ButtonType::System);
  EXPECT_EQ(button.title(), "");
  EXPECT_EQ(button.frame(), Rect(320 - 50, 0, 50, PSTableCell::kRowHeight));

  cell_->setFrame({0, 100, 414, PSTableCell::kRowHeight});
  EXPECT_EQ(button.frame(), Rect(414 - 50, 0, 50, PSTableCell::kRowHeight));
  EXPECT_EQ(cell_->hitTest({414 - 50, 20}), &button);
  EXPECT_NE(cell_->hitTest({414 - 51, 20}), &button);
}

// --- The entry dialog ------------------------------------------------------

TEST_F(VLBetterSliderCellTest, TapShowsAnEmptyNumberEntryDialog) {
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  AlertView* alert = front();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert, cell_->alert());
  EXPECT_EQ(alert->tag(), VLBetterSliderCell::kEntryAlertTag);
  EXPECT_EQ(alert->title(), "Horizontal offset");
  EXPECT_EQ(alert->message(), "Please enter a value between -10 and 10.");
  EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Cancel", "Enter"}));
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  // The cell is the dialog's delegate, so button presses come back to it; the lifetime tests
  // further down depend on this link.
  EXPECT_EQ(alert->delegate(), cell_.get());
  EXPECT_EQ(alert->alertViewStyle(), AlertViewStyle::PlainTextInput);
  ASSERT_NE(field(), nullptr);
  EXPECT_EQ(field()->text(), "");
  // A number pad has no minus key, so a negative number needs the "Negate" button.
  EXPECT_EQ(field()->keyboardType(), KeyboardType::NumberPad);
  EXPECT_TRUE(field()->isFirstResponder());
}

TEST_F(VLBetterSliderCellTest, EachTapReplacesTheKeptDialog) {
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  AlertView* first = cell_->alert();
  ASSERT_TRUE(EventGenerator().tapDialogButton(0));
  EXPECT_EQ(cell_->alert(), first) << "kept after it was dismissed";
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  // The first dialog may be gone by now, so its pointer is compared but not followed.
  EXPECT_NE(cell_->alert(), first);
  EXPECT_EQ(cell_->alert(), front());
}

// Message and check must use the same cut bounds. For 0.9 to 5.7 the dialog offers 0 to 5: 0 is
// accepted although it is below 0.9, and 6 is refused. A lower bound of -0.5 becomes 0, so -1 is
// refused.
TEST_F(VLBetterSliderCellTest, BoundsAreTruncatedTowardZeroInMessageAndCheck) {
  struct Case {
    double min, max;
    const char* message;
    const char* text;
    bool accepted;
  } cases[] = {
      {-10, 10, "between -10 and 10.", "-10", true},
      {-10, 10, "between -10 and 10.", "10", true},
      {-10, 10, "between -10 and 10.", "11", false},
      {-10, 10, "between -10 and 10.", "-11", false},
      {0.9, 5.7, "between 0 and 5.", "0", true},
      {0.9, 5.7, "between 0 and 5.", "5", true},
      {0.9, 5.7, "between 0 and 5.", "6", false},
      {-0.5, 10.9, "between 0 and 10.", "-1", false},
      {-10.9, -0.2, "between -10 and 0.", "-10", true},
      // Text without digits reads 0.
      {-10, 10, "between -10 and 10.", "", true},
      {1, 5, "between 1 and 5.", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " text \"" + c.text + "\"");
    remake(c.min, c.max);
    // A refused row leaves its error dialog up and an accepted one leaves a file; either would
    // spoil the next row's checks.
    Application::shared().reset();
    std::filesystem::remove(PSRootController::settingsPath(kDomain));
    enter(c.text);
    ASSERT_NE(cell_->alert(), nullptr);
    EXPECT_EQ(cell_->alert()->message(), std::string("Please enter a value ") + c.message);
    if (c.accepted) {
      EXPECT_EQ(front(), nullptr);
      // Empty text reads as 0 and is stored as 0 when the bounds allow it; it does not count as a
      // cancel.
      EXPECT_EQ(stored(), Value(VLBetterSliderCell::integerValueOfText(c.text)));
    } else {
      ASSERT_NE(front(), nullptr);
      EXPECT_EQ(front()->tag(), VLBetterSliderCell::kErrorAlertTag);
      EXPECT_TRUE(stored().isNone());
    }
  }
}

// --- "Negate" ---------------------------------------------------------------

TEST_F(VLBetterSliderCellTest, PhoneKeyboardCarriesANegateToolbarAsWideAsTheScreen) {
  // The device changes after the cell was made, so a toolbar 414 wide shows that the width is
  // taken at the tap and not when the cell is built.
  host_->setDevice(*DeviceProfile::named("iphone6plus"));
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  auto* toolbar = dynamic_cast<Toolbar*>(field()->inputAccessoryView());
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->frame(), Rect(0, 0, 414, 44));
  ASSERT_EQ(toolbar->items().size(), 1u);
  EXPECT_EQ(toolbar->items()[0].title(), "Negate");
  EXPECT_EQ(toolbar->items()[0].style(), BarButtonItemStyle::Plain);
  EXPECT_FALSE(toolbar->lastSetAnimated());
  // The keyboard came up once, after the accessory was in place.
  EXPECT_EQ(field()->keyboardShowCount(), 1);
  // Turned with the dialog up, the keyboard lays the bar across the wider screen.
  Application::shared().setOrientation(Orientation::Landscape);
  EXPECT_EQ(toolbar->frame(), Rect(0, 0, 736, 44));
}

TEST_F(VLBetterSliderCellTest, PadKeyboardHasNoToolbar) {
  // Set after the cell exists: the flag is looked up when the dialog opens.
  isPad = true;
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  EXPECT_EQ(field()->inputAccessoryView(), nullptr);
  EXPECT_EQ(field()->keyboardType(), KeyboardType::NumberPad);
  EXPECT_TRUE(field()->isFirstResponder());
}

// Negate edits text and not a number: a leading minus is removed, otherwise one is put in front.
// So "--5" loses one of its two, "+5" becomes "-+5", and an empty field can start with the sign.
TEST_F(VLBetterSliderCellTest, NegateTogglesTheLeadingMinus) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"5", "-5"}, {"-5", "5"}, {"", "-"}, {"-", ""}, {"--5", "-5"}, {"+5", "-+5"}};
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  auto* toolbar = dynamic_cast<Toolbar*>(field()->inputAccessoryView());
  ASSERT_NE(toolbar, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.before + "\"");
    field()->setText(c.before);
    ASSERT_TRUE(EventGenerator().tapPart(ScreenPart::button(toolbar->items()[0].title())));
    EXPECT_EQ(field()->text(), c.after);
  }
}

TEST_F(VLBetterSliderCellTest, NegateBeforeAnyDialogDoesNothing) {
  // Called directly, since the toolbar button is there only while a dialog is; with no dialog kept
  // there is no field to edit.
  cell_->typeMinus();
  EXPECT_EQ(cell_->alert(), nullptr);
  EXPECT_EQ(front(), nullptr);
}

// The sign may come after the digits: 7 turns into -7, which is within the row's -10 to 10.
TEST_F(VLBetterSliderCellTest, NegatedValueIsStored) {
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  field()->typeText("7");
  ASSERT_TRUE(EventGenerator().tapPart(ScreenPart::button("Negate")));
  ASSERT_TRUE(EventGenerator().tapDialogButton(1));
  EXPECT_EQ(stored(), Value(-7));
}

// --- Accepting, refusing, cancelling -----------------------------------------

TEST_F(VLBetterSliderCellTest, AcceptedValueMovesSliderStoresItAndIsAnnouncedLater) {
  // The defaults object is shared, so the test compares with the count before and expects exactly
  // one more.
  const int syncsBefore = UserDefaults::standard().synchronizeCount();
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  TextField* entry = field();
  entry->typeText("-7");
  ASSERT_TRUE(EventGenerator().tapDialogButton(1));

  EXPECT_FLOAT_EQ(cell_->control().value(), -7);
  EXPECT_EQ(stored(), Value(-7));
  // The slider works in reals, but the file must get an integer.
  EXPECT_EQ(stored().type(), Value::Type::Integer);
  EXPECT_EQ(UserDefaults::standard().synchronizeCount(), syncsBefore + 1);
  EXPECT_FALSE(cell_->alert()->textFieldAtIndex(0)->isFirstResponder());
  EXPECT_EQ(front(), nullptr);

  EXPECT_TRUE(posts().empty());
  // One microsecond short of the delay nothing may be posted; the next one makes it due. Together
  // the two steps pin the delay exactly.
  RunLoop::main().advance(VLBetterSliderCell::kNotificationDelayMicros - 1);
  EXPECT_TRUE(posts().empty());
  RunLoop::main().advance(1);
  EXPECT_EQ(posts(), std::vector<std::string>{kNotification});
}

TEST_F(VLBetterSliderCellTest, ListenerWokenByTheNotificationReadsTheNewValue) {
  std::optional<Value> seen;
  // The observer reads the file from inside the callback, so it sees what is on disk at the moment
  // of the announcement.
  auto id = NotifyCenter::darwin().addObserver(kNotification, [&](const std::string&) { seen = stored(); });
  enter("9");
  RunLoop::main().advance(VLBetterSliderCell::kNotificationDelayMicros);
  // The observer refers to the local seen, so it must be removed before the test returns.
  NotifyCenter::darwin().removeObserver(id);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, Value(9));
}

TEST_F(VLBetterSliderCellTest, RowWithoutNotificationStoresButPostsNothing) {
  // An empty Value stands for no notification. It is set after the cell was made, so the cell has
  // to look at the row when the number is entered.
  row_->setProperty(Value(), "PostNotification");
  enter("3");
  RunLoop::main().advance(1'000'000);
  EXPECT_EQ(stored(), Value(3));
  EXPECT_TRUE(posts().empty());
}

// Each value has a timer of its own; the second does not replace or delay the first. Entered at 0
// and 100,000 microseconds, they have given one post by 200,000 and two by 300,000.
TEST_F(VLBetterSliderCellTest, TwoValuesWithinTheDelayGiveTwoPosts) {
  enter("3");
  RunLoop::main().advance(100'000);
  enter("4");
  RunLoop::main().advance(100'000);
  EXPECT_EQ(posts().size(), 1u);
  RunLoop::main().advance(100'000);
  EXPECT_EQ(posts().size(), 2u);
  EXPECT_EQ(stored(), Value(4));
}

TEST_F(VLBetterSliderCellTest, RefusedValueShowsErrorAndOkBringsBackAnEmptyEntry) {
  // Gives the slider a position other than its starting one, so that a refusal which moved it
  // would show.
  cell_->control().setValue(2);
  enter("11");
  AlertView* entry = cell_->alert();
  AlertView* error = front();
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error, entry) << "the error dialog is not kept as the entry dialog";
  EXPECT_EQ(error->tag(), VLBetterSliderCell::kErrorAlertTag);
  EXPECT_EQ(error->title(), "Error");
  EXPECT_EQ(error->message(), "Ensure you enter a valid value.");
  EXPECT_EQ(error->buttonTitles(), std::vector<std::string>{"OK"});
  EXPECT_EQ(error->delegate(), cell_.get());
  EXPECT_EQ(error->textFieldAtIndex(0), nullptr);
  EXPECT_FALSE(entry->textFieldAtIndex(0)->isFirstResponder());
  EXPECT_FLOAT_EQ(cell_->control().value(), 2);
  EXPECT_TRUE(stored().isNone());

  // Button 0 is "OK" here but "Cancel" on the entry dialog. The cell is the delegate of both, so
  // it must tell them apart before acting on the index.
  ASSERT_TRUE(EventGenerator().tapDialogButton(0));
  ASSERT_NE(front(), nullptr);
  EXPECT_EQ(front(), cell_->alert());
  EXPECT_NE(cell_->alert(), entry);
  EXPECT_EQ(front()->tag(), VLBetterSliderCell::kEntryAlertTag);
  EXPECT_EQ(front()->message(), "Please enter a value between -10 and 10.");
  EXPECT_EQ(field()->text(), "");
  EXPECT_TRUE(field()->isFirstResponder());

  // Far beyond the delay there is still no post: a refused value must not leave a timer behind.
  RunLoop::main().advance(1'000'000);
  EXPECT_TRUE(posts().empty());
}

TEST_F(VLBetterSliderCellTest, CancelStoresNothingAndPutsTheKeyboardAway) {
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  TextField* entry = field();
  entry->typeText("5");
  ASSERT_TRUE(EventGenerator().tapDialogButton(0));
  // The field can still be asked after the dialog closed because the cell keeps its last entry
  // dialog.
  EXPECT_FALSE(entry->isFirstResponder());
  EXPECT_EQ(front(), nullptr);
  EXPECT_TRUE(stored().isNone());
  RunLoop::main().advance(1'000'000);
  EXPECT_TRUE(posts().empty());
}

// Cut to 32 bits, 5,000,000,000 would become 705,032,704, which is also within these bounds and
// would be stored without an error.
TEST_F(VLBetterSliderCellTest, ValueBeyondThirtyTwoBitsIsStoredWhole) {
  remake(0, 1e12);
  enter("5000000000");
  EXPECT_EQ(stored(), Value(5'000'000'000LL));
}

// --- Lifetimes ---------------------------------------------------------------

TEST_F(VLBetterSliderCellTest, StoredValueIsAnnouncedAfterCellAndRowAreGone) {
  enter("6");
  cell_.reset();
  row_.reset();
  RunLoop::main().advance(VLBetterSliderCell::kNotificationDelayMicros);
  EXPECT_EQ(posts(), std::vector<std::string>{kNotification});
}

// The dialog stays on screen when its cell goes, so it must not call a delegate that no longer
// exists. "Negate" then leaves the 4 as it is, and "Enter" closes the dialog without storing.
TEST_F(VLBetterSliderCellTest, DialogThatOutlivesItsCellIsHarmless) {
  ASSERT_TRUE(EventGenerator().tap(cell_->entryButton()));
  AlertView* entry = front();
  field()->typeText("4");
  cell_.reset();
  ASSERT_TRUE(EventGenerator().tapPart(ScreenPart::button("Negate")));
  EXPECT_EQ(field()->text(), "4");
  ASSERT_EQ(front(), entry);
  ASSERT_TRUE(EventGenerator().tapDialogButton(1));
  EXPECT_EQ(front(), nullptr);
  EXPECT_TRUE(stored().isNone());
}

// --- On the offsets page -------------------------------------------------------

TEST_F(VLBetterSliderCellTest, OffsetsPageSlidersTakeTypedValuesThroughAReload) {
  loadPane();
  OffsetSettingsController page;
  // Takes the rows from the pane's own bundle, so this also checks that they name the slider cell
  // class.
  page.setBundlePath(VL_BUNDLE_SOURCE);
  page.table().reloadData();
  int sliders = 0;
  for (auto& row : page.specifiers()) {
    if (row->cellType() != PSCellType::Slider) continue;
    SCOPED_TRACE(row->identifier());
    ++sliders;
    EXPECT_NE(dynamic_cast<VLBetterSliderCell*>(page.table().cellForRow(row.get())), nullptr);
  }
  // Without this the loop above would pass on a page with no sliders at all.
  EXPECT_GT(sliders, 0);

  auto* cell = dynamic_cast<VLBetterSliderCell*>(page.table().cellForRow(page.specifierForID("LSArtworkOffsetX")));
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(EventGenerator().tap(cell->entryButton()));
  field()->typeText("42");
  ASSERT_TRUE(EventGenerator().tapDialogButton(1));
  // The page rebuilds its rows (and cells) before the notification is due.
  page.reloadSpecifiers();
  RunLoop::main().advance(VLBetterSliderCell::kNotificationDelayMicros);
  EXPECT_EQ(posts(), std::vector<std::string>{"com.mirthwick.velumine/ReloadPrefs"});
  // The reload replaced rows and cells, so both are looked up again; the earlier cell pointer must
  // not be used any more.
  PSSpecifier* row = page.specifierForID("LSArtworkOffsetX");
  EXPECT_EQ(page.readPreferenceValue(*row), Value(42));
  auto* rebuilt = dynamic_cast<VLBetterSliderCell*>(page.table().cellForRow(row));
  ASSERT_NE(rebuilt, nullptr);
  // The new cell has seen no typing, so its 42 can only come from the stored setting.
  EXPECT_FLOAT_EQ(rebuilt->control().value(), 42);
}

}  // namespace
}  // namespace vl
