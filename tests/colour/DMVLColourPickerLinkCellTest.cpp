/*
 * Checks the link cell that shows a colour as a round swatch, and the swatch view by itself. A
 * value given to the cell becomes the swatch's fill, and a ring is derived from that fill by
 * lowering its brightness. A missing or clear colour leaves the last shown colour in place, so the
 * swatch is hidden only until it first gets a real one.
 */
#include "colour/DMVLColourPickerLinkCell.h"

#include <gtest/gtest.h>

#include "tests/colour/ColourTestSupport.h"
#include "tests/kit/KitTestSupport.h"
#include "values/HexColour.h"

namespace vl {
namespace {

class ColourLinkCell : public testing::Test {
 protected:
  // Declared before the cell, which is given a plain pointer to it. Members are destroyed in
  // reverse order, so the row outlives the cell.
  std::unique_ptr<PSSpecifier> row_ = test::colourRow(nullptr);
  std::unique_ptr<DMVLColourPickerLinkCell> cell_ =
      DMVLColourPickerLinkCell::make(PSTableCell::kDefaultStyle, "PSLinkCell", row_.get());
  CircleColourView& circle() { return cell_->circle(); }
};

TEST_F(ColourLinkCell, ARoundSwatchAtTheRightEndInPlaceOfValueText) {
  ASSERT_TRUE(cell_);
  EXPECT_EQ(cell_->frame().width(), 320);
  // The 30-point circle ends at the right edge, 320 - 30 = 290, and a radius of half its side
  // makes it round. Mask 1 is a flexible left margin, which keeps it there when the cell widens.
  EXPECT_EQ(circle().frame(), Rect(290, 7, 30, 30));
  EXPECT_EQ(circle().superview(), &cell_->contentView());
  EXPECT_EQ(circle().layer().cornerRadius(), 15.0);
  EXPECT_EQ(circle().layer().borderWidth(), 2.0);
  EXPECT_EQ(circle().autoresizingMask(), 1u);
  EXPECT_TRUE(circle().hidden()) << "made with the clear colour";
  EXPECT_TRUE(cell_->valueLabel().hidden());

  cell_->setFrame({0, 0, 768, 44});
  EXPECT_EQ(circle().frame(), Rect(738, 7, 30, 30)) << "keeps to the right edge";
}

TEST_F(ColourLinkCell, TheSwatchShowsTheValueWithADarkerRing) {
  // The ring keeps hue and saturation and loses 0.25 of brightness, stopping at 0. For #1f334a
  // that is 74 / 255 = 0.290 down to 0.040, while black stays black.
  struct Case {
    const char* value;
    Colour fill, ring;
  } cases[] = {
      {"#1f334a", {31 / 255.0, 51 / 255.0, 74 / 255.0, 1},
       Colour::fromHSB(colourFromHexString("#1f334a").hsb().hue, colourFromHexString("#1f334a").hsb().saturation,
                       74 / 255.0 - 0.25, 1)},
      {"#000000", Colour::black(), Colour::black()},
      {"#ffffff", Colour::white(1), Colour::white(0.75)},
      {"#FF8000", {1, 128 / 255.0, 0, 1}, {0.75, 0.75 * 128 / 255.0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    cell_->setValue(Value(c.value));
    EXPECT_FALSE(circle().hidden());
    EXPECT_EQ(circle().backgroundColor(), c.fill);
    ASSERT_TRUE(circle().layer().borderColor());
    EXPECT_TRUE(test::nearColour(*circle().layer().borderColor(), c.ring, 1e-12));
    EXPECT_EQ(cell_->valueLabel().text(), "");
  }
}

TEST_F(ColourLinkCell, NoValueKeepsWhatTheSwatchShows) {
  cell_->setValue(Value());
  EXPECT_TRUE(circle().hidden()) << "never given a colour";
  cell_->setValue(Value("#1f334a"));
  // Copied before the None value is set, to show that the ring is kept along with the fill.
  const auto ring = circle().layer().borderColor();
  cell_->setValue(Value());
  EXPECT_FALSE(circle().hidden());
  EXPECT_EQ(circle().backgroundColor(), colourFromHexString("#1f334a"));
  EXPECT_EQ(circle().layer().borderColor(), ring);
}

TEST(CircleColourView, ClearHidesAtCreationAndChangesNothingLater) {
  CircleColourView clear({0, 0, 30, 30}, Colour::clear());
  EXPECT_TRUE(clear.hidden());
  EXPECT_EQ(clear.backgroundColor(), std::nullopt);
  EXPECT_EQ(clear.layer().borderColor(), Colour::clear().withAlpha(1)) << "a black ring, not shown";

  // A half-transparent fill is kept as given, but its ring is computed at alpha 1: red at
  // brightness 1 becomes 0.75.
  CircleColourView red({0, 0, 30, 30}, Colour(1, 0, 0, 0.5));
  EXPECT_FALSE(red.hidden());
  EXPECT_EQ(red.backgroundColor(), Colour(1, 0, 0, 0.5));
  EXPECT_EQ(red.layer().borderColor(), Colour(0.75, 0, 0, 1)) << "the ring is opaque";
  red.setBackgroundColor(Colour::clear());
  red.setBackgroundColor(std::nullopt);
  EXPECT_EQ(red.backgroundColor(), Colour(1, 0, 0, 0.5));
  EXPECT_FALSE(red.hidden());
}

}  // namespace
}  // namespace vl
