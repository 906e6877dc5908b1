// The brightness and alpha sliders share geometry and gestures: every test
// here runs against both.

#include "kit/PKTrackSlider.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/ui/EventGenerator.h"
#include "kit/PKAlphaSlider.h"
#include "kit/PKBrightnessSlider.h"
#include "tests/kit/KitTestSupport.h"

namespace vl {
namespace {

// What a test needs to run against either slider: make builds a fresh one, and value reads it back
// through the concrete type. A slider without a value reads as -1, which lies outside 0 to 1 and
// so cannot match an expected value by chance.
struct SliderKind {
  const char* name;
  // A slider at opaque red with its value at 1.
  std::function<std::unique_ptr<PKTrackSlider>()> make;
  std::function<double(const PKTrackSlider&)> value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SliderKind for failures to print the name.
void PrintTo(const SliderKind& kind, std::ostream* os) { *os << kind.name; }

const SliderKind kBrightness{
    "Brightness",
    [] {
      auto s = std::make_unique<PKBrightnessSlider>(false);
      // With the limit at 0 the right end of the track stands for 0, as it does for alpha, so both
      // kinds can share one table of expected values.
      s->setBrightnessLowerLimit(0);
      s->setColor({1, 0, 0});
      return s;
    },
    [](const PKTrackSlider& s) {
      return static_cast<const PKBrightnessSlider&>(s).brightness().value_or(-1);
    }};

const SliderKind kAlpha{"Alpha",
                        [] {
                          auto s = std::make_unique<PKAlphaSlider>();
                          s->setColor({1, 0, 0});
                          s->setAlphaValue(1);
                          return s;
                        },
                        [](const PKTrackSlider& s) { return static_cast<const PKAlphaSlider&>(s).alphaV().value_or(-1); }};

// The picker's brightness slider for a 320-point-wide picker: alignment
// rectangle (83, 69, 228, 11), so the control frame runs from x 28 to 240.
const Rect kAlignment(83, 69, 228, 11);
constexpr double kLeft = 28, kRight = 240, kMiddle = 134, kCentreY = 15.5;

class TrackSlider : public test::KitTest, public testing::WithParamInterface<SliderKind> {
 protected:
  // The target is added last, so events counts only what a test does after the frame and layout
  // are in place.
  TrackSlider() {
    slider = GetParam().make();
    slider->setFrame(slider->frameForAlignmentRect(kAlignment));
    slider->layoutIfNeeded();
    slider->addTarget(this, [this](Control&) { ++events; }, ControlEventValueChanged);
  }
  double value() const { return GetParam().value(*slider); }

  std::unique_ptr<PKTrackSlider> slider;
  int events = 0;
};

TEST_P(TrackSlider, FramesFollowTheAlignmentRectangle) {
  // The alignment rectangle grown by 20 at each side and 10 above and below: 83 - 20 = 63, 69 - 10
  // = 59, 228 + 40 = 268, 11 + 20 = 31.
  EXPECT_EQ(slider->frame(), Rect(63, 59, 268, 31));
  EXPECT_EQ(slider->alignmentRectForFrame(slider->frame()), kAlignment);
  EXPECT_EQ(slider->renderingFrame(), Rect(20, 10, 228, 11));
  EXPECT_EQ(slider->controlFrame(), Rect(28, 10, 212, 11));

  const GradientLayer& track = slider->sliderLayer();
  EXPECT_EQ(track.frame(), Rect(20, 10, 228, 11));
  EXPECT_EQ(track.cornerRadius(), 5.5);
  EXPECT_EQ(track.startPoint(), (Point{0, 0.5}));
  EXPECT_EQ(track.endPoint(), (Point{1, 0.5}));
  EXPECT_EQ(track.borderColor(), Colour::white(2.0 / 3));
  EXPECT_EQ(track.borderWidth(), 0.5);
  EXPECT_EQ(slider->backgroundColor(), Colour::clear());
  // Values run from right to left, so the full value sits at the left end.
  EXPECT_EQ(slider->cursor().center(), (Point{kLeft, kCentreY})) << "value 1";
}

TEST_P(TrackSlider, TapsSetTheValueClampedToTheEnds) {
  struct Case {
    const char* name;
    // The value is (240 - x) / 212, clamped to 0 and 1. At x = 28 + 53 = 81 that is 159 / 212 =
    // 0.75. The taps at 262 and 3 miss the control frame but still land on the slider, which is
    // 268 wide.
    double x, value, cursorX;
  } cases[] = {
      {"middle", kMiddle, 0.5, kMiddle},
      {"right end", kRight, 0, kRight},
      {"beyond the right end", 262, 0, kRight},
      {"left end", kLeft, 1, kLeft},
      {"beyond the left end", 3, 1, kLeft},
      {"a quarter", kLeft + 53, 0.75, kLeft + 53},
  };
  EventGenerator finger;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One slider serves all the cases, so the count starts again for each.
    events = 0;
    // The tap is below the centre line on purpose: the cursor must follow x and keep its own y.
    ASSERT_TRUE(finger.tap(*slider, {c.x, 20}));
    EXPECT_EQ(events, 1);
    EXPECT_NEAR(value(), c.value, 1e-12);
    EXPECT_NEAR(slider->cursor().center().x, c.cursorX, 1e-4);
    EXPECT_EQ(slider->cursor().center().y, kCentreY);
    EXPECT_FALSE(slider->cursor().editing()) << "a tap shows no label";
  }
}

TEST_P(TrackSlider, ADragShowsTheLabelAndKeepsReportingPastTheEnd) {
  // Drops whatever building the slider logged, so the record count at the end covers this drag
  // alone.
  AnimationLog::shared().clear();
  EventGenerator finger;
  ASSERT_TRUE(finger.touchDown(*slider, {kMiddle, 15}));
  finger.touchMove({120, 15});  // the pan begins
  EXPECT_EQ(events, 0);
  // x is 187, and (240 - 187) / 212 = 0.25.
  finger.touchMove({kLeft + 159, 15});
  EXPECT_EQ(events, 1);
  EXPECT_NEAR(value(), 0.25, 1e-12);
  EXPECT_TRUE(slider->cursor().editing());
  finger.touchMove({-40, 15});  // off the slider to the left
  EXPECT_EQ(events, 2);
  EXPECT_EQ(value(), 1);
  EXPECT_EQ(slider->cursor().center().x, kLeft);
  finger.touchUp();
  EXPECT_EQ(events, 2) << "the end of a drag reports nothing";
  EXPECT_FALSE(slider->cursor().editing());

  auto records = AnimationLog::shared().records();
  ASSERT_EQ(records.size(), 2u) << "grow once, shrink once, nothing implicit";
  for (const AnimationRecord& r : records) {
    EXPECT_EQ(r.duration, 0.1);
    EXPECT_EQ(r.properties.size(), 4u);  // label alpha and slide, ring, dot
  }
}

TEST_P(TrackSlider, ATrackWithNoLengthTakesNoValue) {
  // 28 points are lost at each side, and 56 - 28 - 28 = 0. Working out a position would divide by
  // that width, so update must leave the value at 1 and send no event.
  slider->setFrame({0, 0, 56, 31});  // the control frame is 0 wide
  slider->layoutIfNeeded();
  slider->update({28, 15});
  EXPECT_EQ(events, 0);
  EXPECT_EQ(value(), 1);
}

INSTANTIATE_TEST_SUITE_P(Both, TrackSlider, testing::Values(kBrightness, kAlpha),
                         [](const testing::TestParamInfo<SliderKind>& info) { return info.param.name; });

}  // namespace
}  // namespace vl
