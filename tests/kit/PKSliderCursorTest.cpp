/*
 * Checks the round cursor that the brightness and alpha sliders carry, and the percentage label
 * attached to it. The label is reached through each concrete class, while frame, layers, colour
 * and editing state go through the shared base. Setting a colour fills the inner dot and rewrites
 * the label text even while the label is invisible; switching editing on then reveals the label
 * and enlarges ring and dot. Animations are read back from a shared log, so their durations can be
 * checked as well as the end state.
 */
#include "kit/PKSliderCursor.h"

#include <gtest/gtest.h>

#include "kit/PKAlphaCursor.h"
#include "kit/PKBrightnessCursor.h"
#include "tests/kit/KitTestSupport.h"

namespace vl {
namespace {

using SliderCursor = test::KitTest;

// Anything that is not a brightness cursor is cast to the alpha cursor without a check, so a third
// subclass needs its own branch before it is passed in.
const Label& labelOf(const PKSliderCursor& c) {
  if (auto* b = dynamic_cast<const PKBrightnessCursor*>(&c)) return b->brightnessLabel();
  return static_cast<const PKAlphaCursor&>(c).alphaLabel();
}

TEST_F(SliderCursor, LabelSitsAboveOrBelow) {
  struct Case {
    const char* name;
    std::unique_ptr<PKSliderCursor> cursor;
    // In the cursor's own coordinates, which are 28 high. With a label 16 high, centre 48 spans y
    // 40 to 56, below the cursor, and centre -20 spans -28 to -12, above it.
    Point centre;
  } cases[] = {
      {"brightness, alpha slider shown", std::make_unique<PKBrightnessCursor>(true), {16, 48}},
      {"brightness alone", std::make_unique<PKBrightnessCursor>(false), {16, -20}},
      {"alpha", std::make_unique<PKAlphaCursor>(), {16, -20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Label& label = labelOf(*c.cursor);
    EXPECT_EQ(c.cursor->frame(), Rect(0, 0, 28, 28));
    EXPECT_FALSE(c.cursor->userInteractionEnabled());
    EXPECT_EQ(label.center(), c.centre);
    EXPECT_EQ(label.frame().size, (Size{40, 16}));
    EXPECT_EQ(label.alpha(), 0) << "hidden until a drag";
    EXPECT_EQ(label.textAlignment(), TextAlignment::Center);
    EXPECT_EQ(label.textColor(), Colour::white(0.5, 1));
    EXPECT_EQ(c.cursor->backLayer().frame(), Rect(0, 0, 28, 28));
    // Half of 28, which makes the ring a full circle; the dot is 17 wide with radius 8.5, and 5.5
    // + 17 + 5.5 fills the same 28.
    EXPECT_EQ(c.cursor->backLayer().cornerRadius(), 14);
    EXPECT_EQ(c.cursor->backLayer().borderColor(), Colour::white(0.65, 1));
    EXPECT_EQ(c.cursor->backLayer().backgroundColor(), Colour::white(1, 0.7));
    EXPECT_EQ(c.cursor->colorLayer().frame(), Rect(5.5, 5.5, 17, 17));
    EXPECT_EQ(c.cursor->colorLayer().cornerRadius(), 8.5);
    EXPECT_EQ(c.cursor->color(), std::nullopt);
    EXPECT_EQ(c.cursor->colorLayer().backgroundColor(), std::nullopt) << "no colour, empty dot";
    EXPECT_EQ(label.text(), "");
  }
}

TEST_F(SliderCursor, LabelShowsTheTruncatedPercentage) {
  struct Case {
    Colour colour;  // brightness and alpha alike
    // 0.999 is 99.9 percent: truncating gives 99, where rounding would give 100.
    const char* digits;
  } cases[] = {{{0.999, 0, 0, 0.999}, "99"}, {{1, 0, 0, 1}, "100"}, {{0.5, 0.5, 0, 0.5}, "50"}, {{0, 0, 0, 0}, "0"}};
  PKBrightnessCursor brightness(false);
  PKAlphaCursor alpha;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    for (PKSliderCursor* cursor : {static_cast<PKSliderCursor*>(&brightness), static_cast<PKSliderCursor*>(&alpha)}) {
      SCOPED_TRACE(cursor->className());
      cursor->setColor(c.colour);
      EXPECT_EQ(cursor->colorLayer().backgroundColor(), c.colour) << "alpha included";
      const Colour grey = Colour::white(0.5, 1);
      // Two runs, since the sign is set smaller than the digits; comparing plain text alone would
      // miss a wrong font.
      AttributedString want;
      want.append(c.digits, Font::systemFontOfSize(14), grey).append("%", Font::systemFontOfSize(12), grey);
      EXPECT_EQ(labelOf(*cursor).attributedText(), want);
    }
  }
  // White at a quarter alpha separates the two readings: brightness would give 100%.
  alpha.setColor({1, 1, 1, 0.25});
  EXPECT_EQ(labelOf(alpha).text(), "25%") << "the alpha counts, not the brightness";
}

TEST_F(SliderCursor, EditingGrowsAndShowsTheLabel) {
  PKAlphaCursor cursor;
  const Label& label = cursor.alphaLabel();
  cursor.setEditing(true);
  EXPECT_EQ(label.alpha(), 1);
  EXPECT_TRUE(label.transform().isIdentity());
  EXPECT_EQ(cursor.backLayer().transform(), Transform::scale(1.6, 1.6, 1));
  EXPECT_EQ(cursor.colorLayer().transform(), Transform::scale(1.4, 1.4, 1));
  EXPECT_EQ(AnimationLog::shared().durations(&label, "alpha"), (std::vector<double>{0.1}));

  cursor.setEditing(false);
  EXPECT_EQ(label.alpha(), 0);
  EXPECT_EQ(label.transform(), Transform::translation(0, 10)) << "slid down as it fades";
  EXPECT_TRUE(cursor.backLayer().transform().isIdentity());
  // One entry for each setEditing call. The slide is logged against the label's layer, the fade
  // against the label itself.
  EXPECT_EQ(AnimationLog::shared().durations(&label.layer(), "transform"), (std::vector<double>{0.1, 0.1}));
}

}  // namespace
}  // namespace vl
