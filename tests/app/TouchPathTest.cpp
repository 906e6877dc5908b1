// One finger on the screen, on every kind of row and control, on a phone and a
// tablet: what is stored, which page is pushed, which dialog or composer shows.
// The finger is the one scripts and the simulator use, with the drawn parts
// (bars, dialog, keyboard, composer) found where the screen draws them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/PaneConstants.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListItemsController.h"
#include "host/prefs/PSRootController.h"
#include "host/prefs/PSSliderTableCell.h"
#include "host/prefs/PSSwitchTableCell.h"
#include "host/prefs/TableView.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/Screen.h"
#include "host/ui/TouchLog.h"
#include "pages/OffsetSettingsController.h"
#include "root/VeluminePrefsListController.h"
#include "tests/support/PaneTest.h"

namespace vl::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

class TouchPath : public PaneTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    for (const char* kind : {"iPhone", "iPhone6+", "iPad"}) {
      root_.makeFolder(std::string(kThemesFolder) + "/Default/" + kind);
      root_.makeFolder(std::string(kThemesFolder) + "/Midnight/" + kind);
    }
    useDevice(*DeviceProfile::named(GetParam()));
    TouchLog::shared().take();
  }

  PSListController& top() { return *dynamic_cast<PSListController*>(navigation_->topViewController()); }

  PSTableCell& cell(const std::string& id) {
    PSListController& page = top();
    page.view().layoutIfNeeded();
    PSSpecifier* row = page.specifierForID(id);
    EXPECT_TRUE(row) << id;
    return *page.table().cellForRow(row);
  }

  // Where a point of a row's cell is on the screen now (its middle, unless `x` is given).
  Point onScreen(const std::string& id, std::optional<double> x = std::nullopt) {
    PSTableCell& c = cell(id);
    Point p = c.convertPoint({x ? *x : c.bounds().midX(), c.bounds().midY()}, &top().view());
    return {p.x + top().view().frame().x(), p.y + top().view().frame().y()};
  }

  // Drags the page up until the row is on the screen, as a user would.
  void reveal(const std::string& id) {
    const double bottom = Screen::bounds().height() - 40;
    for (int i = 0; i < 10 && onScreen(id).y > bottom; ++i)
      ASSERT_TRUE(finger.dragOnScreen({100, bottom}, {100, bottom - 200}, 8, 0.2));
    ASSERT_LE(onScreen(id).y, bottom) << id << " stays out of reach";
  }

  void tapRow(const std::string& id, std::optional<double> x = std::nullopt) {
    reveal(id);
    ASSERT_TRUE(finger.tapOnScreen(onScreen(id, x))) << id;
  }

  // Taps the drawn part of that name (a dialog's button, a key, a bar button).
  void tapPart(const std::string& name) { ASSERT_TRUE(finger.tapPart(name)) << "nothing drawn is called " << name; }

  Value stored(const std::string& key) {
    auto file = PlistFile::read(PSRootController::settingsPath(kPreferencesIdentifier));
    return file.ok() ? Value(*file)[key] : Value();  // no file: nothing stored
  }

  // What the pane presents, from the window's root (as the pane does) or from the page.
  ViewController* presented() {
    ViewController* root = Application::shared().keyWindow()->rootViewController();
    if (root->presentedViewController()) return root->presentedViewController();
    ViewController* page = navigation_->topViewController();
    return page ? page->presentedViewController() : nullptr;
  }

  EventGenerator finger;
};

TEST_P(TouchPath, TapsOnEveryKindOfRowDoWhatTheRowSays) {
  struct Case {
    const char* page;  // the page class the row is on
    const char* row;
    const char* note;       // what the touch log tells
    const char* pushed;     // the page on top afterwards, or none
    const char* presented;  // the screen presented afterwards, or none
  };
  const Case cases[] = {
      {"VeluminePrefsListController", "LSEnabled", "Switch LSEnabled: ", nullptr, nullptr},
      {"VeluminePrefsListController", "MusicEnabled", "Switch MusicEnabled: ", nullptr, nullptr},
      {"VeluminePrefsListController", "LSTheme", "Pushed Theme", "DMVLPSListItemsController", nullptr},
      {"VeluminePrefsListController", "lockOther", "Pushed More lock screen settings", "LockOtherSettingsController",
       nullptr},
      {"VeluminePrefsListController", "offsets", "Pushed Artwork position and size", "OffsetSettingsController",
       nullptr},
      {"VeluminePrefsListController", "emailSupport", "Pressed emailSupport", nullptr, "MailComposeViewController"},
      {"LockOtherSettingsController", "ArtworkBG", "Switch ArtworkBG: ", nullptr, nullptr},
      {"LockOtherSettingsController", "LSPrimaryColour", "Pushed Text colour", "DMVLColourPickerController",
       nullptr},
      {"MusicOtherSettingsController", "MusicHideVolume", "Switch MusicHideVolume: ", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    if (ViewController* shown = presented()) shown->dismissViewController(false);
    navigation_->popToRoot(false);
    navigation_->popViewController(false);
    auto page = ClassRegistry::shared().makePage(c.page);
    ASSERT_TRUE(page);
    page->setBundlePath(VL_BUNDLE_SOURCE);
    navigation_->pushViewController(std::move(page), false);
    auto* sw = dynamic_cast<PSSwitchTableCell*>(&cell(c.row));
    const bool wasOn = sw && sw->control().isOn();
    // A switch row answers on its switch, at the row's right end; other rows anywhere.
    if (sw)
      tapRow(c.row, cell(c.row).bounds().width() - 40);
    else
      tapRow(c.row);
    std::vector<std::string> notes = TouchLog::shared().take();
    ASSERT_FALSE(notes.empty());
    EXPECT_THAT(notes.back(), HasSubstr(c.note));
    if (sw) {
      EXPECT_EQ(stored(*sw->specifier()->propertyForKey("key").asString()), Value(!wasOn));
      EXPECT_EQ(sw->control().isOn(), !wasOn);
    }
    EXPECT_EQ(top().className(), c.pushed ? c.pushed : c.page);
    EXPECT_EQ(presented() ? presented()->className() : "", c.presented ? c.presented : "");
  }
}

TEST_P(TouchPath, AChoiceRowPicksItsValueAndMovesTheTick) {
  push<VeluminePrefsListController>();
  tapRow("LSTheme");
  auto& items = dynamic_cast<PSListItemsController&>(top());
  tapRow("Midnight");
  EXPECT_THAT(TouchLog::shared().take(), Contains("Chose Midnight for LSTheme"));
  EXPECT_EQ(stored("LSTheme"), Value("Midnight"));
  EXPECT_EQ(items.currentValue(), Value("Midnight"));
  // The drawn way back returns to the first page, which shows the choice.
  tapPart("Back");
  EXPECT_EQ(top().className(), "VeluminePrefsListController");
  EXPECT_EQ(cell("LSTheme").valueLabel().text(), "Midnight");
}

TEST_P(TouchPath, ComposersAreCancelledByTheirDrawnButtons) {
  push<VeluminePrefsListController>();
  tapRow("emailSupport");
  ASSERT_TRUE(presented());
  // Drawn over everything: the page under it takes no touches.
  EXPECT_FALSE(finger.tapOnScreen({10, Screen::bounds().height() / 2}));
  tapPart("Cancel");
  EXPECT_EQ(presented(), nullptr);
  // The heart in the navigation bar brings up the post composer, a card of its own.
  tapPart("Right bar button");
  ASSERT_TRUE(presented());
  EXPECT_EQ(presented()->className(), "ComposeViewController");
  tapPart("Cancel");
  EXPECT_EQ(presented(), nullptr);
}

TEST_P(TouchPath, SwitchesAndSlidersFollowTheFinger) {
  push<OffsetSettingsController>();
  // Two points on the switch, at the right end of its row.
  const double width = cell("LSCustomOffsets").bounds().width();
  const Point left = onScreen("LSCustomOffsets", width - 60), right = onScreen("LSCustomOffsets", width - 30);
  // A slide to the left leaves an off switch off; a slide to the right turns it on.
  ASSERT_TRUE(finger.dragOnScreen(right, left, 5, 0.1));
  EXPECT_EQ(finger.touchedName(), "Switch");
  EXPECT_EQ(stored("LSCustomOffsets"), Value());
  ASSERT_TRUE(finger.dragOnScreen(left, right, 5, 0.1));
  EXPECT_EQ(stored("LSCustomOffsets"), Value(true));

  // The slider goes where the finger goes: its left end is the row's least value.
  auto& slider = dynamic_cast<PSSliderTableCell&>(cell("LSArtworkSize")).control();
  Point middle = onScreen("LSArtworkSize");
  Point sliderOrigin = slider.convertPoint({0, slider.bounds().midY()}, &top().view());
  const double x0 = sliderOrigin.x + top().view().frame().x();
  ASSERT_TRUE(finger.dragOnScreen({x0 + 40, middle.y}, {x0 - 20, middle.y}, 4, 0.1));
  EXPECT_EQ(slider.value(), slider.minimumValue());
  EXPECT_EQ(stored("LSArtworkSize").doubleValue(), slider.minimumValue());
}

TEST_P(TouchPath, TheEntryButtonDialogAndKeysAreTouchedWhereTheyAreDrawn) {
  push<OffsetSettingsController>();
  tapRow("LSArtworkOffsetY", cell("LSArtworkOffsetY").bounds().width() - 22);
  AlertView* dialog = Application::shared().frontmostAlert();
  ASSERT_TRUE(dialog && dialog->textFieldAtIndex(0));
  TextField& field = *dialog->textFieldAtIndex(0);
  const std::string before = field.text();
  tapPart("Key 4");
  tapPart("Key 2");
  tapPart("Key \xE2\x8C\xAB");
  tapPart("Key 5");
  EXPECT_EQ(field.text(), before + "45");
  // Only the phone's number pad has the bar with "Negate" above it.
  const bool phone = Device::userInterfaceIdiom() == UserInterfaceIdiom::Phone;
  if (phone) tapPart("Button \"Negate\"");
  tapPart("Button \"Enter\"");
  EXPECT_EQ(Application::shared().frontmostAlert(), nullptr);
  EXPECT_EQ(stored("LSArtworkOffsetY").doubleValue(), phone ? -45 : 45);
}

TEST_P(TouchPath, ADialogTakesEveryTouchAndAnswersOnlyByItsButtons) {
  push<VeluminePrefsListController>();
  push<OffsetSettingsController>();
  const double width = cell("LSCustomOffsets").bounds().width();
  const Point onSwitch = onScreen("LSCustomOffsets", width - 40);
  ASSERT_TRUE(finger.tapOnScreen(onScreen("LSArtworkSize", width - 22)));
  ASSERT_NE(Application::shared().frontmostAlert(), nullptr);
  TouchLog::shared().take();
  const auto depth = navigation_->viewControllers().size();
  // Outside the dialog's parts, on the screen or in the page's own tree, a touch lands nowhere.
  EXPECT_FALSE(finger.tapOnScreen(onSwitch));
  EXPECT_FALSE(finger.tapOnScreen({10, 30})) << "where the way back is drawn";
  EXPECT_FALSE(finger.tapPart("Back"));
  EXPECT_FALSE(finger.tap(cell("LSCustomOffsets"), {width - 40, cell("LSCustomOffsets").bounds().midY()}));
  EXPECT_FALSE(finger.scrollOnScreen(onSwitch, 100));
  EXPECT_EQ(navigation_->viewControllers().size(), depth);
  EXPECT_EQ(stored("LSCustomOffsets"), Value());
  EXPECT_TRUE(TouchLog::shared().take().empty());
  // Its buttons, asked for by name or by place in the dialog, are touched where they are drawn.
  ASSERT_TRUE(finger.tapDialogButton(0));
  EXPECT_EQ(finger.touchedName(), "Button \"Cancel\"");
  EXPECT_EQ(Application::shared().frontmostAlert(), nullptr);
  EXPECT_THAT(TouchLog::shared().take(), Contains("Pressed \"Cancel\""));
  // With the dialog gone, the way back is the drawn button at its centre again.
  EXPECT_FALSE(finger.tapPart("Button \"Cancel\""));
  tapPart("Back");
  EXPECT_EQ(navigation_->viewControllers().size(), depth - 1);
}

TEST_P(TouchPath, AFingerTakenAwayActsNowhere) {
  struct Case {
    const char* row;
    double fromRight;  // where on the row the finger goes down, from its right end; 0: the middle
    double slide;      // how far it then slides right before it is taken away
  };
  const Case cases[] = {{"LSCustomOffsets", 0, 0},
                        {"LSCustomOffsets", 60, 30},  // on the switch, sliding it on
                        {"LSArtworkSize", 22, 0}};    // on the slider's entry button
  push<OffsetSettingsController>();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.fromRight));
    const double width = cell(c.row).bounds().width();
    const Point p = onScreen(c.row, c.fromRight > 0 ? std::optional<double>(width - c.fromRight) : std::nullopt);
    ASSERT_TRUE(finger.touchDownOnScreen(p));
    if (c.slide > 0) finger.touchMove({p.x + c.slide, p.y});
    finger.touchCancel();
    EXPECT_FALSE(cell(c.row).highlighted());
    EXPECT_EQ(Application::shared().frontmostAlert(), nullptr);
    EXPECT_EQ(stored(c.row), Value());
    EXPECT_TRUE(TouchLog::shared().take().empty());
  }
  EXPECT_FALSE(dynamic_cast<PSSwitchTableCell&>(cell("LSCustomOffsets")).control().isOn());
  // A finger that opens a page on release opens nothing when taken away.
  push<VeluminePrefsListController>();
  ASSERT_TRUE(finger.touchDownOnScreen(onScreen("lockOther")));
  ASSERT_TRUE(cell("lockOther").highlighted());
  finger.touchCancel();
  EXPECT_FALSE(cell("lockOther").highlighted());
  EXPECT_EQ(top().className(), "VeluminePrefsListController");
}

INSTANTIATE_TEST_SUITE_P(Devices, TouchPath, ::testing::Values("iphone", "ipad"));

// Scrolling, on the phone, where the first page is taller than the screen.
class Scrolling : public TouchPath {};

TEST_P(Scrolling, SupportRowsAreReachedByDragOrWheelThenTapped) {
  auto& page = push<VeluminePrefsListController>();
  TableView& table = page.table();
  const double bottom = Screen::bounds().height();
  EXPECT_GT(onScreen("twitter").y, bottom) << "below the screen at first";

  // The wheel: the content stops at its end.
  ASSERT_TRUE(finger.scrollOnScreen({100, 300}, 5000));
  EXPECT_EQ(table.contentOffset().y, table.maximumOffsetY());
  EXPECT_GT(table.maximumOffsetY(), 0);
  EXPECT_NEAR(table.contentOffset().y + table.bounds().height(), table.contentSize().height, 0.001);
  ASSERT_TRUE(finger.scrollOnScreen({100, 300}, -5000));
  EXPECT_EQ(table.contentOffset().y, 0) << "and at its top";

  // A drag: the support rows come up, and a tap lands on the row under the finger.
  reveal("emailSupport");
  EXPECT_GT(table.contentOffset().y, 0);
  ASSERT_TRUE(finger.tapOnScreen(onScreen("emailSupport")));
  ASSERT_TRUE(presented());
  EXPECT_EQ(presented()->className(), "MailComposeViewController");
}

TEST_P(Scrolling, ADragThatStartsOnASwitchScrollsAndLeavesItAlone) {
  auto& page = push<VeluminePrefsListController>();
  Point on = onScreen("MusicEnabled", cell("MusicEnabled").bounds().width() - 40);
  const bool wasOn = dynamic_cast<PSSwitchTableCell&>(cell("MusicEnabled")).control().isOn();
  ASSERT_TRUE(finger.dragOnScreen(on, {on.x, on.y - 120}, 6, 0.2));
  EXPECT_TRUE(finger.scrolled());
  EXPECT_GT(page.table().contentOffset().y, 0);
  EXPECT_EQ(dynamic_cast<PSSwitchTableCell&>(cell("MusicEnabled")).control().isOn(), wasOn);
  EXPECT_EQ(stored("MusicEnabled"), Value());
  EXPECT_TRUE(TouchLog::shared().take().empty());
}

INSTANTIATE_TEST_SUITE_P(Phone, Scrolling, ::testing::Values("iphone"));

// The tablet's screen holds the whole first page.
class ShortPage : public TouchPath {};

TEST_P(ShortPage, DoesNotMove) {
  auto& page = push<VeluminePrefsListController>();
  ASSERT_FALSE(page.table().canScroll()) << "the fixture needs a page that fits";
  EXPECT_FALSE(finger.scrollOnScreen({100, 300}, 200));
  ASSERT_TRUE(finger.dragOnScreen({100, 400}, {100, 150}, 6, 0.2));
  EXPECT_FALSE(finger.scrolled());
  EXPECT_EQ(page.table().contentOffset().y, 0);
}

INSTANTIATE_TEST_SUITE_P(Tablet, ShortPage, ::testing::Values("ipad"));

}  // namespace
}  // namespace vl::test
