/*
 * Checks a slider that edits only the brightness of a colour, from 1 at the left end down to a
 * settable lower limit at the right. Colours set in code and taps from an event generator go in;
 * brightness, cursor position and the two end colours of the gradient are read back. Setting a
 * colour raises no value-changed event, while a tap does.
 */
#include "kit/PKBrightnessSlider.h"

#include <gtest/gtest.h>

#include "host/ui/EventGenerator.h"
#include "tests/kit/KitTestSupport.h"
#include "values/HSVColor.h"

namespace vl {
namespace {

// Laid out for the alignment rectangle (83, 69, 228, 11): the control frame
// runs from x 28 to 240.
class BrightnessSlider : public test::KitTest {
 protected:
  BrightnessSlider() {
    slider.setFrame(slider.frameForAlignmentRect({83, 69, 228, 11}));
    slider.addTarget(this, [this](Control&) { ++events; }, ControlEventValueChanged);
  }
  void lay() {
    slider.setNeedsLayout();
    slider.layoutIfNeeded();
  }
  double x() const { return slider.cursor().center().x; }

  PKBrightnessSlider slider{false};
  int events = 0;
};

TEST_F(BrightnessSlider, SetColourTakesItsBrightnessWithoutAnEvent) {
  const Colour teal = Colour::fromHSB(0.5, 0.8, 0.5);
  slider.setBrightnessLowerLimit(0);
  lay();
  slider.setColor(teal);
  EXPECT_EQ(events, 0);
  EXPECT_NEAR(*slider.brightness(), 0.5, 1e-12);
  // 28 + (1 - 0.5) * 212 = 134.
  EXPECT_NEAR(x(), 134, 1e-4) << "the middle";
  ASSERT_TRUE(slider.brightnessCursor().color());
  EXPECT_TRUE(test::nearColour(*slider.brightnessCursor().color(), teal, 1e-6));
  const auto& ends = slider.sliderLayer().colors();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_TRUE(test::nearColour(ends[0], Colour::fromHSB(0.5, 0.8, 1), 1e-9));
  EXPECT_TRUE(test::nearColour(ends[1], Colour::fromHSB(0.5, 0.8, 0), 1e-9));

  EventGenerator finger;
  // 81 is 28 + 212 / 4, so the brightness drops a quarter of the full range, from 1 to 0.75.
  finger.tap(slider, {81, 15});  // a quarter along
  ASSERT_TRUE(slider.color());
  HSVColor hsv;
  HSVColorFromUIColor(*slider.color(), hsv);
  EXPECT_NEAR(hsv.h, 0.5, 1e-6) << "hue and saturation kept";
  EXPECT_NEAR(hsv.s, 0.8, 1e-6);
  EXPECT_NEAR(hsv.v, 0.75, 1e-7) << "at the new brightness";
}

TEST_F(BrightnessSlider, LowerLimitShortensTheRange) {
  slider.setColor({1, 0, 0});
  slider.setBrightnessLowerLimit(0.2);
  lay();
  const auto& ends = slider.sliderLayer().colors();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_TRUE(test::nearColour(ends[1], {0.2f, 0, 0}, 1e-9)) << "the right end shows the limit";

  // Taps past an end count as that end: 0 acts as 28 and 267 as 240. The middle gives 0.5 * 0.8 +
  // 0.2 = 0.6. The limit is written 0.2f because it reads back in single precision, about 3e-9
  // away from 0.2, which is too far for EXPECT_DOUBLE_EQ.
  struct Case {
    double x, brightness;
  } cases[] = {{28, 1}, {0, 1}, {240, 0.2f}, {267, 0.2f}, {134, 0.5 * (1.0 - 0.2f) + 0.2f}};
  EventGenerator finger;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    finger.tap(slider, {c.x, 15});
    EXPECT_DOUBLE_EQ(*slider.brightness(), c.brightness);
    EXPECT_NEAR(x(), std::clamp(c.x, 28.0, 240.0), 1e-4);
  }
  // One event for each tap, even where the brightness stays put: 28 and 0 both give 1.
  EXPECT_EQ(events, 5);
}

TEST_F(BrightnessSlider, LimitsOutsideTheRangeStayFinite) {
  // The second number is the brightness expected at the right end. A limit of 1.5 acts as 1 and
  // -0.5 as 0. With a limit of 1 the range has no width, so a position found by dividing by that
  // width would not be finite.
  struct Case {
    double limit, right;
  } cases[] = {{1, 1}, {1.5, 1}, {-0.5, 0}};
  EventGenerator finger;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    slider.setColor({0, 0, 1});
    slider.setBrightnessLowerLimit(c.limit);
    lay();
    finger.tap(slider, {240, 15});
    EXPECT_EQ(*slider.brightness(), c.right);
    EXPECT_TRUE(std::isfinite(x()));
    EXPECT_EQ(x(), c.right == 1 ? 28 : 240) << "a range of one value keeps the cursor at the left end";
    ASSERT_TRUE(slider.color());
    EXPECT_TRUE(std::isfinite(slider.color()->blue()));
  }
}

TEST_F(BrightnessSlider, BeforeAnyColourTheCursorWaitsAtTheRightEnd) {
  lay();
  EXPECT_EQ(x(), 240);
  EXPECT_EQ(slider.color(), std::nullopt);
  EXPECT_EQ(slider.brightnessCursor().color(), std::nullopt);
}

}  // namespace
}  // namespace vl
