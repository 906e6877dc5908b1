/*
 * Checks a slider whose cursor position stands for opacity, with full alpha at the left end and
 * none at the right. The fixture lays it out with a control frame from x 28 to 240 and counts
 * value-changed events, and the tests follow colour and alpha into the gradient, the cursor and
 * the percentage label. A new alpha is readable at once, but the cursor moves only on a layout
 * pass, so a test calls lay before it reads the new position.
 */
#include "kit/PKAlphaSlider.h"

#include <gtest/gtest.h>

#include "host/foundation/Coder.h"
#include "tests/kit/KitTestSupport.h"

namespace vl {
namespace {

class AlphaSlider : public test::KitTest {
 protected:
  AlphaSlider() {
    slider.setFrame(slider.frameForAlignmentRect({83, 34, 228, 11}));
    slider.addTarget(this, [this](Control&) { ++events; }, ControlEventValueChanged);
  }
  void lay() {
    slider.setNeedsLayout();
    slider.layoutIfNeeded();
  }
  double x() const { return slider.cursor().center().x; }

  PKAlphaSlider slider;
  int events = 0;
};

TEST_F(AlphaSlider, SetColourKeepsTheSlidersAlpha) {
  slider.setAlphaValue(0.5);
  // Setting the alpha raises an event of its own, so the count restarts before the step under
  // test.
  events = 0;
  lay();
  slider.setColor({1, 0, 0, 0.3});  // its own alpha plays no part
  EXPECT_EQ(events, 0);
  EXPECT_EQ(slider.color(), Colour(1, 0, 0, 0.5));
  EXPECT_EQ(slider.sliderLayer().colors(), (std::vector<Colour>{{1, 0, 0, 1}, {1, 0, 0, 0}}));
  // 28 + (1 - 0.5) * 212 = 134, with 212 the width of the control frame.
  EXPECT_EQ(x(), 134);
  EXPECT_EQ(slider.alphaCursor().alphaLabel().text(), "50%");
  EXPECT_EQ(slider.alphaCursor().colorLayer().backgroundColor(), Colour(1, 0, 0, 0.5));
}

TEST_F(AlphaSlider, SetAlphaValueReportsButLeavesTheCursor) {
  slider.setColor({0, 0, 1});
  slider.setAlphaValue(1);
  lay();
  events = 0;
  slider.setAlphaValue(0.25);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(slider.alphaV(), 0.25);
  EXPECT_EQ(slider.color(), Colour(0, 0, 1, 0.25f));
  EXPECT_EQ(x(), 28) << "until the next placement";
  lay();
  EXPECT_NEAR(x(), 28 + 0.75 * 212, 1e-4);
}

TEST_F(AlphaSlider, BeforeAnyAlphaTheColourIsClear) {
  lay();
  EXPECT_EQ(slider.alphaV(), std::nullopt);
  EXPECT_EQ(x(), 240);
  EXPECT_EQ(slider.alphaCursor().color(), std::nullopt) << "no colour to show yet";
  slider.setColor({0, 1, 0});
  EXPECT_EQ(slider.color(), Colour(0, 1, 0, 0));
  EXPECT_EQ(slider.alphaCursor().alphaLabel().text(), "0%");
}

TEST_F(AlphaSlider, RestoredFromAnArchive) {
  PKAlphaSlider restored(Coder(Dictionary{{"frame", Array{10, 20, 268, 31}}}));
  EXPECT_EQ(restored.frame(), Rect(10, 20, 268, 31));
  restored.layoutIfNeeded();
  // 268 less 28 at each side leaves 212, and 31 less 10 above and below leaves 11.
  EXPECT_EQ(restored.controlFrame(), Rect(28, 10, 212, 11));
}

}  // namespace
}  // namespace vl
