/*
 * Checks a swatch control that paints a colour, shows its hex code in a strip below and takes a
 * typed code through a dialog. A tap opens the entry dialog; its Enter button either sets the
 * colour and raises one value-changed event, or brings up an error dialog whose OK leads back to
 * the entry dialog. The tests follow these steps through the application's frontmost alert, which
 * is shared state, so a test that opens dialogs also closes them.
 */
#include "kit/PKColorInfoView.h"

#include <gtest/gtest.h>

#include <string>

#include "host/ui/Application.h"
#include "host/ui/EventGenerator.h"
#include "tests/kit/KitTestSupport.h"

namespace vl {
namespace {

// The picker's size for it: 66 x 84.
class ColorInfoView : public test::KitTest {
 protected:
  ColorInfoView() {
    view.layoutIfNeeded();
    view.setColor({0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0});
    view.addTarget(this, [this](Control&) { ++events; }, ControlEventValueChanged);
  }
  static AlertView* frontmost() { return Application::shared().frontmostAlert(); }
  // Taps the view and checks the dialog that comes up.
  AlertView* openEntry() {
    EventGenerator finger;
    EXPECT_TRUE(finger.tap(view, {33, 40}));
    AlertView* entry = frontmost();
    expectEntryDialog(entry);
    return entry;
  }
  // The ASSERT macros return without a value, so they need a void function and cannot sit in
  // openEntry, which returns the dialog. A failed assertion ends only this function, which is why
  // openEntry's callers check the pointer again.
  void expectEntryDialog(AlertView* entry) {
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->title(), "Hex Value");
    EXPECT_EQ(entry->message(), "Enter custom hex value");
    EXPECT_EQ(entry->buttonTitles(), (std::vector<std::string>{"Cancel", "Enter"}));
    EXPECT_EQ(entry->tag(), 12300931);
    EXPECT_EQ(entry->alertViewStyle(), AlertViewStyle::PlainTextInput);
    TextField* field = entry->textFieldAtIndex(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "#");
    EXPECT_EQ(field->placeholder(), view.hexColorLabel().text()) << "the code shown now";
    EXPECT_EQ(field->delegate(), &view);
  }

  PKColorInfoView view{Rect(8, 14, 66, 84)};
  int events = 0;
};

TEST_F(ColorInfoView, LabelStripAndBorder) {
  EXPECT_EQ(kPKColorInfoViewLabelHeight, 18.0);
  EXPECT_EQ(kPKColorInfoViewCornerRadius, 3.0);
  const Label& label = view.hexColorLabel();
  // The strip takes the bottom 18 of the view's 84 points, so it starts at y 66.
  EXPECT_EQ(label.frame(), Rect(0, 66, 66, 18));
  EXPECT_EQ(label.font(), Font::systemFontOfSize(12));
  EXPECT_EQ(label.textColor(), Colour::white(0.5, 1));
  EXPECT_EQ(label.textAlignment(), TextAlignment::Center);
  EXPECT_EQ(label.backgroundColor(), Colour::clear());
  EXPECT_EQ(view.viewForBaselineLayout(), &label);
  EXPECT_EQ(view.backgroundColor(), Colour::clear());

  const Layer& border = view.borderLayer();
  EXPECT_EQ(border.frame(), Rect(0, 0, 66, 84));
  EXPECT_EQ(border.cornerRadius(), 3.0);
  EXPECT_EQ(border.borderColor(), Colour::white(2.0 / 3));
  // One pixel at the fixture's scale of 2.
  EXPECT_EQ(border.borderWidth(), 0.5);
  EXPECT_EQ(border.superlayer(), &view.layer());
}

TEST_F(ColorInfoView, SwatchIsDrawnAtTheColoursAlpha) {
  const Colour orange(1, 0.5, 0, 0.4);
  // Drawing first uses up the pending display, so the request seen below comes from setColor.
  view.displayIfNeeded();
  view.setColor(orange);
  EXPECT_EQ(events, 0);
  // 0.5 * 255 is 127.5, which is cut to 127 (7f) and not rounded up to 80. The code leaves out the
  // alpha.
  EXPECT_EQ(view.hexColorLabel().text(), "#ff7f00");
  EXPECT_TRUE(view.needsDisplay());
  view.displayIfNeeded();
  auto image = view.layer().contents();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{66, 84}));
  EXPECT_TRUE(test::nearColour(test::pixelAtPoint(*image, 33, 33), orange));
  // At scale 2, 0.25 falls on pixel 0 and 65.75 on pixel 131, the outermost columns of an image
  // 132 pixels wide. Row 131 is also the last one above the label strip.
  EXPECT_TRUE(test::nearColour(test::pixelAtPoint(*image, 0.25, 65.75), orange)) << "square bottom corner";
  EXPECT_TRUE(test::nearColour(test::pixelAtPoint(*image, 65.75, 65.75), orange));
  EXPECT_EQ(test::pixelAtPoint(*image, 0.25, 0.25), Colour::clear()) << "rounded top corner";
  EXPECT_EQ(test::pixelAtPoint(*image, 65.75, 0.25), Colour::clear());
  EXPECT_EQ(test::pixelAtPoint(*image, 33, 67), Colour::clear()) << "the label strip is not painted";
}

TEST_F(ColorInfoView, EnteredCodes) {
  auto rgb = [](int r, int g, int b) { return Colour(r / 255.0, g / 255.0, b / 255.0, 1); };
  struct Case {
    std::string typed;
    // A code is valid with three or six hex digits, in either case, after at most two "#" signs.
    // Three digits are doubled, so A5c gives aa, 55 and cc. Other lengths, a "#" further in,
    // spaces and a 0x prefix are refused, as is a letter outside ASCII.
    bool valid;
    Colour colour;
  } cases[] = {
      {"1f334a", true, rgb(0x1f, 0x33, 0x4a)},
      {"#1F334A", true, rgb(0x1f, 0x33, 0x4a)},
      {"#1f334a", true, rgb(0x1f, 0x33, 0x4a)},
      {"##00ff00", true, rgb(0, 0xff, 0)},  // the field's "#" and one typed
      {"#0f0", true, rgb(0, 0xff, 0)},      // the short form
      {"fff", true, rgb(0xff, 0xff, 0xff)},
      {"##A5c", true, rgb(0xaa, 0x55, 0xcc)},
      {"#", false, {}},  // untouched
      {"", false, {}},
      {"##1f", false, {}},
      {"###00ff00", false, {}},
      {"#12345", false, {}},
      {"#1f334aff", false, {}},
      {"#12345678", false, {}},
      {"12#34", false, {}},
      {"00ff00#", false, {}},
      {"#1f 334a", false, {}},
      {" 1f334a", false, {}},
      {"0x1f334a", false, {}},
      {"#1g334a", false, {}},
      {"#\xC3\xA9", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    events = 0;
    // The view keeps its colour from case to case, so a refused code is compared with what the
    // last valid one left.
    const auto before = view.color();
    AlertView* entry = openEntry();
    ASSERT_NE(entry, nullptr);
    // This replaces the "#" the field opens with too, so each case spells out the whole text.
    ASSERT_TRUE(entry->textFieldAtIndex(0)->replaceAll(c.typed)) << "typing is not restricted";
    // Buttons are numbered in the order of their titles: 0 is Cancel and 1 is Enter.
    ASSERT_TRUE(EventGenerator().tapDialogButton(1));
    if (c.valid) {
      EXPECT_EQ(frontmost(), nullptr);
      EXPECT_EQ(events, 1);
      EXPECT_EQ(view.color(), c.colour);
      continue;
    }
    EXPECT_EQ(events, 0);
    EXPECT_EQ(view.color(), before);
    AlertView* invalid = frontmost();
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->title(), "Invalid HEX code");
    EXPECT_EQ(invalid->message(), "Please enter a valid HEX code e.g. #1F334A");
    EXPECT_EQ(invalid->buttonTitles(), (std::vector<std::string>{"OK"}));
    EXPECT_EQ(invalid->tag(), 120314);
    ASSERT_TRUE(EventGenerator().tapDialogButton(0));
    expectEntryDialog(frontmost());  // back, with "#" and the unchanged code
    // Button 0 is now Cancel, which leaves no dialog in the way of the next case's tap.
    ASSERT_TRUE(EventGenerator().tapDialogButton(0));
  }
}

TEST_F(ColorInfoView, CancelChangesNothing) {
  const auto before = view.color();
  AlertView* entry = openEntry();
  ASSERT_NE(entry, nullptr);
  entry->textFieldAtIndex(0)->replaceAll("#ffffff");
  ASSERT_TRUE(EventGenerator().tapDialogButton(0));
  EXPECT_EQ(frontmost(), nullptr);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(view.color(), before);
}

TEST_F(ColorInfoView, ADialogOutlivingTheViewIsHarmless) {
  // Declared outside the block because the dialog stays up after the view is destroyed.
  AlertView* entry;
  {
    PKColorInfoView gone(Rect(0, 0, 66, 84));
    gone.layoutIfNeeded();
    EventGenerator finger;
    ASSERT_TRUE(finger.tap(gone, {10, 10}));
    entry = frontmost();
    ASSERT_NE(entry, nullptr);
  }
  EXPECT_EQ(entry->delegate(), nullptr);
  EXPECT_EQ(entry->textFieldAtIndex(0)->delegate(), nullptr);
  // The field was left at "#", which a living view would answer with the error dialog. With no
  // delegate, Enter only closes the dialog.
  ASSERT_TRUE(EventGenerator().tapDialogButton(1));
  EXPECT_EQ(frontmost(), nullptr);
}

}  // namespace
}  // namespace vl
