// The device's screen: bars, the page under them, and a dialog over it.

#include "host/render/ScreenRenderer.h"

#include <gtest/gtest.h>

#include "cells/VLBetterSliderCell.h"
#include "host/prefs/TableView.h"
#include "host/render/DialogGeometry.h"
#include "host/render/StandardPainters.h"
#include "host/render/TextPainter.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/Application.h"
#include "host/ui/Motion.h"
#include "host/ui/ComposeViewController.h"
#include "host/ui/MailComposeViewController.h"
#include "host/ui/Screen.h"
#include "tests/support/PaneTest.h"
#include "tests/support/Pixels.h"

namespace vl {
namespace {

const Colour kPaneTint{52 / 255.0, 170 / 255.0, 220 / 255.0, 1};
const Colour kBar{247 / 255.0, 247 / 255.0, 247 / 255.0, 1};
const Colour kDialog{248 / 255.0, 248 / 255.0, 248 / 255.0, 1};

class ScreenRendererTest : public test::PaneTest {
 protected:
  Canvas screen() { return ScreenRenderer().render(); }
  // Past a dialog's coming on screen.
  static void comeOn() { RunLoop::main().advance(static_cast<std::int64_t>(Motion::kDialog * 1e6)); }
};

TEST_F(ScreenRendererTest, APageFillsTheDevicesScreenAtItsScale) {
  for (const test::ScreenPixels& c : test::kScreenPixels) {
    SCOPED_TRACE(c.device);
    useDevice(c.device);
    push("OffsetSettingsController");
    Canvas picture = screen();
    EXPECT_EQ(picture.pixelWidth(), c.width);
    EXPECT_EQ(picture.pixelHeight(), c.height);
    // The bars across the top, with the title in the middle of the navigation bar.
    EXPECT_TRUE(test::near(picture.colourAt({3, 40}), kBar));
    double mid = Screen::bounds().width() / 2;
    EXPECT_GT(test::countPixels(picture, {mid - 60, 20, 120, 44}, test::isInk), 100);
    // The page begins under them, in the pane's tint where its sliders are.
    EXPECT_GT(test::countNear(picture, {0, 64, Screen::bounds().width(), 300}, kPaneTint, 0.03), 100);
  }
}

TEST_F(ScreenRendererTest, AScrolledPageIsDrawnMovedUpUnderTheBars) {
  PSListController& page = push("VeluminePrefsListController");
  Canvas still = screen();
  page.table().setContentOffset({0, 100});
  ASSERT_EQ(page.table().contentOffset().y, 100);
  Canvas scrolled = screen();
  // Rows, their group titles and the banner all move up by the offset; the bars stay.
  int moved = 0, changed = 0, samples = 0;
  for (double y = ScreenRenderer::contentTop() + 2; y < 400; y += 3)
    for (double x = 4; x < Screen::bounds().width(); x += 7, ++samples) {
      moved += test::near(scrolled.colourAt({x, y}), still.colourAt({x, y + 100}));
      changed += !test::near(scrolled.colourAt({x, y}), still.colourAt({x, y}));
    }
  EXPECT_EQ(moved, samples);
  EXPECT_GT(changed, samples / 10);
  for (double x = 4; x < Screen::bounds().width(); x += 7)
    EXPECT_TRUE(test::near(scrolled.colourAt({x, 40}), still.colourAt({x, 40})));
}

TEST_F(ScreenRendererTest, GroupTitlesAndFootersAreDrawnAroundTheirRows) {
  PSListController& page = push("OffsetSettingsController");
  const TableView& table = page.table();
  const TableView::Entry& group = table.entries().front();
  ASSERT_EQ(group.cell, nullptr);
  Canvas picture = screen();
  const double top = ScreenRenderer::contentTop();
  const Colour groupText{109 / 255.0, 109 / 255.0, 114 / 255.0, 1};
  // The title sits in the header band above the group's first row.
  EXPECT_GT(test::countNear(picture, {15, top + group.frame.maxY() - 25, 200, 25}, groupText, 0.1), 50);
  // The footer under its last row.
  double last = group.frame.maxY();
  for (std::size_t i = 1; i < table.entries().size() && table.entries()[i].cell; ++i)
    last = table.entries()[i].frame.maxY();
  EXPECT_GT(test::countNear(picture, {15, top + last, 290, 20}, groupText, 0.1), 50);
}

TEST_F(ScreenRendererTest, ASecondPageHasABackButtonInTheBarsTint) {
  push("OffsetSettingsController");
  Canvas first = screen();
  push("OffsetSettingsController");
  Canvas second = screen();
  Rect back(0, 20, 80, 44);
  EXPECT_EQ(test::countNear(first, back, kPaneTint, 0.05), 0);
  EXPECT_GT(test::countNear(second, back, kPaneTint, 0.05), 100);
}

// As on the phone: the way back gives up its words before the page's title does.
TEST_F(ScreenRendererTest, TheWayBackShortensWhenThePagesTitleWouldNotFitBesideIt) {
  struct Case {
    const char* device;
    std::string below, title, back;
  } cases[] = {
      {"iphone", "Velumine", "Offsets", "Velumine"},
      {"iphone", "Velumine", "More lock screen settings", "Back"},
      {"ipad", "Velumine", "More lock screen settings", "Velumine"},
      {"iphone", "Velumine", "A title far too long to share the bar with any words", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    useDevice(c.device);
    push("OffsetSettingsController").navigationItem().setTitle(c.below);
    push("OffsetSettingsController").navigationItem().setTitle(c.title);
    Canvas canvas{{1, 1}, 1};
    TextPainter text{canvas.cairo()};
    painters::NavigationBarLayout bar =
        painters::navigationBarLayout(*navigation_, text, Screen::bounds().width());
    EXPECT_EQ(bar.backTitle, c.back);
    ASSERT_TRUE(bar.back.has_value());
    text.setFont(Font::boldSystemFontOfSize(17));
    // Beside the way back, with the bar's margin on either side of the title.
    if (!c.back.empty()) {
      EXPECT_LE(text.width(c.title), Screen::bounds().width() - bar.back->maxX() - 16);
    }
  }
}

TEST_F(ScreenRendererTest, TheFrontmostDialogIsDrawnOverADimmedPageWithItsTitle) {
  push("OffsetSettingsController");
  Canvas before = screen();
  struct Case {
    std::string title;
    bool ink;
  } cases[] = {{"Artwork size", true}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto dialog = std::make_shared<AlertView>(c.title, "", nullptr, "Cancel", std::vector<std::string>{"Enter"});
    dialog->show();
    comeOn();
    Canvas after = screen();
    dialog->dismiss();
    EXPECT_LT(after.colourAt({3, 40}).red(), before.colourAt({3, 40}).red() - 0.2);
    // Down the middle to the dialog's top edge; the title lies just under it.
    double mid = Screen::bounds().width() / 2, top = 0;
    while (top < Screen::bounds().height() && !test::near(after.colourAt({mid, top}), kDialog)) top += 0.5;
    ASSERT_LT(top, Screen::bounds().height());
    int ink = test::countPixels(after, {mid - 100, top + 15, 200, 25}, test::isInk);
    if (c.ink)
      EXPECT_GT(ink, 150);
    else
      EXPECT_EQ(ink, 0);
  }
}

TEST_F(ScreenRendererTest, TypingIntoADialogBringsUpTheKeyboardWithItsAccessory) {
  push("OffsetSettingsController");
  auto dialog = std::make_shared<AlertView>("Entry", "", nullptr, "Cancel", std::vector<std::string>{"Enter"});
  dialog->setAlertViewStyle(AlertViewStyle::PlainTextInput);
  TextField& field = *dialog->textFieldAtIndex(0);
  field.setKeyboardType(KeyboardType::NumberPad);
  auto accessory = std::make_unique<View>(Rect(0, 0, 320, 44));
  accessory->setBackgroundColor(Colour(1, 0, 0, 1));
  field.setInputAccessoryView(std::move(accessory));
  dialog->show();
  comeOn();
  Canvas resting = screen();
  field.becomeFirstResponder();
  Canvas typing = screen();
  // Number keys are white in the keyboard's lower part; the accessory sits on top of it.
  Rect keys(0, 568 - 200, 320, 200), bar(0, 568 - 216 - 44, 320, 44);
  EXPECT_EQ(test::countNear(resting, keys, Colour::white(1)), 0);
  EXPECT_GT(test::countNear(typing, keys, Colour::white(1)), 20000);
  EXPECT_EQ(test::countNear(resting, bar, Colour(1, 0, 0, 1)), 0);
  EXPECT_GT(test::countNear(typing, bar, Colour(1, 0, 0, 1)), 40000);

  // Turned, the keyboard is lower (162 points on a phone) and its accessory spans the wider screen;
  // the left end of each stays clear of the dialog.
  Application::shared().setOrientation(Orientation::Landscape);
  Canvas turned = screen();
  EXPECT_GT(test::countNear(turned, {0, 320 - 100, 568, 100}, Colour::white(1)), 30000);
  EXPECT_GT(test::countNear(turned, {0, 320 - 162 - 44, 100, 44}, Colour(1, 0, 0, 1)), 17000);
  EXPECT_GT(test::countNear(turned, {468, 320 - 162 - 44, 100, 44}, Colour(1, 0, 0, 1)), 17000);
  EXPECT_EQ(test::countNear(turned, {0, 320 - 216 - 44, 100, 44}, Colour(1, 0, 0, 1)), 0);
  // The dialog is too tall for the room left above them: it gives up its title's lines, and its
  // buttons stay above the bar, which shows whole.
  EXPECT_GT(test::countNear(turned, {234, 320 - 162 - 44, 100, 44}, Colour(1, 0, 0, 1)), 17000);
  DialogGeometry geometry(*dialog);
  ASSERT_EQ(geometry.buttons().size(), 2u);
  for (const DialogGeometry::ButtonFrame& b : geometry.buttons())
    EXPECT_LE(b.frame.maxY(), geometry.accessoryFrame().minY());
  dialog->dismiss();
}

// The exact-value dialog on a phone held sideways, over its number pad and
// the bar above it: the title is drawn on the screen, above the bar, with
// the field and buttons; opened sideways or turned while open.
TEST_F(ScreenRendererTest, ADialogOverAKeyboardKeepsItsTitleOnAPhoneHeldSideways) {
  for (bool openedSideways : {true, false}) {
    SCOPED_TRACE(openedSideways ? "opened sideways" : "turned while open");
    useDevice("iphone", "8.1.2", openedSideways ? Orientation::Landscape : Orientation::Portrait);
    PSListController& page = push("OffsetSettingsController");
    auto* cell = dynamic_cast<VLBetterSliderCell*>(page.table().cellForRow(page.specifierForID("LSArtworkSize")));
    ASSERT_NE(cell, nullptr);
    cell->presentPopup();
    if (!openedSideways) Application::shared().setOrientation(Orientation::Landscape);
    AlertView* dialog = Application::shared().frontmostAlert();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Artwork size");

    DialogGeometry geometry(*dialog);
    ASSERT_TRUE(geometry.titleFrame());
    const Rect title = *geometry.titleFrame();
    EXPECT_GE(title.minY(), 0);
    EXPECT_GT(title.height(), 15);
    EXPECT_LE(title.maxY(), geometry.accessoryFrame().minY());
    for (const DialogGeometry::ButtonFrame& b : geometry.buttons()) {
      EXPECT_GT(b.frame.minY(), title.maxY());
      EXPECT_LE(b.frame.maxY(), geometry.accessoryFrame().minY());
    }
    EXPECT_GT(test::countPixels(screen(), title, test::isInk), 150) << "the title is drawn where it is said to be";
    dialog->dismiss();
  }
}

TEST_F(ScreenRendererTest, APresentedComposerCoversThePageWithWhatItHolds) {
  push("OffsetSettingsController");
  struct Case {
    const char* name;
    std::function<std::unique_ptr<ViewController>()> make;
    Rect text;  // where what it holds shows
  } cases[] = {
      {"post",
       [] {
         auto post = std::make_unique<ComposeViewController>(std::string(ServiceTypeTwitter));
         post->setInitialText("Listening in colour");
         return post;
       },
       {20, 72, 200, 30}},
      {"mail",
       [] {
         auto mail = std::make_unique<MailComposeViewController>();
         mail->setSubject("Help with my theme");
         return mail;
       },
       {80, 152, 200, 44}},
  };
  ViewController& root = *Application::shared().keyWindow()->rootViewController();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas before = screen();
    root.presentViewController(c.make(), false);
    Canvas after = screen();
    root.dismissViewController(false);
    EXPECT_LT(test::countPixels(before, c.text, test::isInk), 50);
    EXPECT_GT(test::countPixels(after, c.text, test::isInk), 300);
    // The keyboard is up at the bottom.
    EXPECT_TRUE(test::near(after.colourAt({2, 560}), Colour(209 / 255.0, 213 / 255.0, 219 / 255.0, 1), 0.03));
  }
}

}  // namespace
}  // namespace vl
