/*
 * Exercises the picker that joins a colour map, an info view, a brightness slider and an optional
 * alpha slider. Parts are made on the first layout or when a getter asks for them, and start from
 * the picker's colour, brightness and opacity. After that a change in one part goes through the
 * picker to the others, and to its targets as a value-changed report. Reports are spaced by a
 * minimum gap on the wall clock; a change inside the gap is held for a run loop timer or the end
 * of the touch. The later fixtures record each report with its time and drive both clocks by hand.
 */
#include "kit/PKColorPickerView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/ui/Application.h"
#include "host/ui/EventGenerator.h"
#include "kit/PKColorMapView.h"
#include "tests/kit/KitTestSupport.h"
#include "values/HexColour.h"

namespace vl {
namespace {

// 66,666 microseconds. A report goes out when more than this has passed since the last one;
// exactly this much is still too early.
constexpr std::int64_t kGap = PKColorPickerView::kWaitTimeMicros;

// A slider's frame is larger than the bar it is aligned by: {63, 59, 268, 31} against {83, 69,
// 228, 11}, that is 20 points more at each side and 10 above and below.
Rect alignmentRectOf(const Control& c) { return c.alignmentRectForFrame(c.frame()); }

// Casting to a reference throws if the picker holds another kind of map, so a test fails here and
// does not go on with a null pointer.
PKColorMapView& concreteMap(PKColorPickerView& picker) {
  return dynamic_cast<PKColorMapView&>(picker.colorMapView().control());
}

// --- Layout -----------------------------------------------------------------

class ColorPickerLayout : public test::KitTest {};

// The map gets whole tiles of 16 and sits at the bottom: of 480 points it takes 23 rows, 368,
// which leaves 112 above for the other parts. At 568 x 222 it takes 13 rows, 208, starting at y
// 14, and the info view stands 8 points to its right at x 328.
TEST_F(ColorPickerLayout, PartsAreMadeOnFirstLayoutAndPlacedForTheSize) {
  struct Case {
    const char* name;
    Size size;
    bool wantsAlpha;
    Rect map, info, brightness, brightnessFrame;
    std::optional<Rect> alpha;
  } cases[] = {
      {"320 x 480", {320, 480}, false, {0, 112, 320, 368}, {8, 14, 66, 84}, {83, 69, 228, 11}, {63, 59, 268, 31},
       std::nullopt},
      {"320 x 480 with alpha", {320, 480}, true, {0, 112, 320, 368}, {8, 14, 66, 84}, {83, 69, 228, 11},
       {63, 59, 268, 31}, Rect{83, 34, 228, 11}},
      {"400 x 600", {400, 600}, false, {0, 104, 400, 496}, {8, 10, 66, 84}, {83, 65, 308, 11}, {63, 55, 348, 31},
       std::nullopt},
      // Wider than tall: the map takes the height there is, the others stand beside it.
      {"568 x 222", {568, 222}, false, {0, 14, 320, 208}, {328, 69, 66, 84}, {403, 124, 156, 11},
       {383, 114, 196, 31}, std::nullopt},
      {"568 x 222 with alpha", {568, 222}, true, {0, 14, 320, 208}, {328, 69, 66, 84}, {403, 124, 156, 11},
       {383, 114, 196, 31}, Rect{403, 89, 156, 11}},
      {"736 x 316", {736, 316}, false, {0, 12, 496, 304}, {504, 116, 66, 84}, {579, 171, 148, 11},
       {559, 161, 188, 31}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PKColorPickerView picker({{0, 0}, c.size});
    picker.setWantsAlpha(c.wantsAlpha);
    // Has to come before the getters are used, since they make a missing part and add it to the
    // picker.
    EXPECT_TRUE(picker.subviews().empty()) << "nothing before the first layout";
    picker.layoutIfNeeded();

    EXPECT_EQ(picker.colorMapView().control().frame(), c.map);
    EXPECT_EQ(picker.colorInfoView().control().frame(), c.info);
    EXPECT_EQ(alignmentRectOf(picker.brightnessSlider().control()), c.brightness);
    EXPECT_EQ(picker.brightnessSlider().control().frame(), c.brightnessFrame);
    // The expected order of the subviews from back to front; the alpha slider joins at the end
    // when it is wanted.
    std::vector<const View*> order{&picker.colorMapView().control(), &picker.colorInfoView().control(),
                                   &picker.brightnessSlider().control()};
    if (c.alpha) {
      ASSERT_NE(picker.alphaSlider(), nullptr);
      EXPECT_EQ(alignmentRectOf(picker.alphaSlider()->control()), *c.alpha);
      order.push_back(&picker.alphaSlider()->control());
    }
    ASSERT_EQ(picker.subviews().size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(picker.subviews()[i].get(), order[i]) << i;
  }
}

TEST_F(ColorPickerLayout, WithoutAlphaThereIsNoAlphaSliderAndTheOpacityIsFull) {
  PKColorPickerView picker(Rect(0, 0, 320, 480));
  picker.layoutIfNeeded();
  // The order of these checks is the point: asking for the alpha slider while none is wanted
  // returns null and sets the opacity to 1 as a side effect. Until someone asks, it keeps its
  // initial 0.
  EXPECT_EQ(picker.alphaValue(), 0) << "layout does not read the alpha slider";
  EXPECT_EQ(picker.alphaSlider(), nullptr);
  EXPECT_EQ(picker.alphaValue(), 1);
  EXPECT_EQ(picker.subviews().size(), 3u);
}

TEST_F(ColorPickerLayout, ConstraintsLeaveEveryFrameAlone) {
  PKColorPickerView picker(Rect(0, 0, 320, 480));
  EXPECT_FALSE(picker.usingAutoLayout());
  // One constraint that names the picker is enough to switch it to auto layout, whatever the
  // constraint says.
  picker.addConstraint({&picker, LayoutAttribute::Width, LayoutRelation::Equal, nullptr,
                        LayoutAttribute::NotAnAttribute, 1, 320});
  EXPECT_TRUE(picker.usingAutoLayout());
  picker.layoutIfNeeded();
  // Under auto layout the picker makes no parts in its own layout. The getters below then make
  // them with empty frames, so this check has to come first.
  EXPECT_TRUE(picker.subviews().empty());
  EXPECT_EQ(picker.colorMapView().control().frame(), Rect());
  EXPECT_EQ(picker.colorInfoView().control().frame(), Rect());
}

// --- State ------------------------------------------------------------------

class ColorPickerState : public test::KitTest {};

TEST_F(ColorPickerState, StartsBlackOnWhiteWithoutOpacityAndDropsAlphaFromColours) {
  PKColorPickerView picker;
  EXPECT_EQ(picker.frame(), Rect());
  EXPECT_EQ(picker.backgroundColor(), Colour::white(1));
  EXPECT_EQ(picker.color(), Colour::black());
  EXPECT_EQ(picker.alphaValue(), 0);
  EXPECT_FALSE(picker.wantsAlpha());

  // The 0.3 is dropped: the picker keeps opacity apart from the colour, and color() comes back
  // with alpha 1.
  picker.setColor({0.2, 0.4, 0.6, 0.3});
  Colour back = picker.color();
  EXPECT_NEAR(back.red(), 0.2, 1e-12);
  EXPECT_NEAR(back.green(), 0.4, 1e-12);
  EXPECT_NEAR(back.blue(), 0.6, 1e-12);
  EXPECT_EQ(back.alpha(), 1);
}

// Everything is set before the first layout, when no part exists yet, so the parts can have these
// values only by reading the picker's state as they are made.
TEST_F(ColorPickerState, PartsStartFromThePickersColourBrightnessAndOpacity) {
  PKColorPickerView picker(Rect(0, 0, 320, 480));
  const Colour start = colourFromHexString("#1f334a");
  picker.setColor(start);
  picker.setAlphaValue(0.6);
  picker.setWantsAlpha(true);
  picker.layoutIfNeeded();

  PKColorMapView& map = concreteMap(picker);
  EXPECT_EQ(map.tileSize(), 16);
  EXPECT_EQ(map.saturationUpperLimit(), 1.0);
  // The brightness is the largest channel: 0x4a is 74, above 0x33 and 0x1f.
  EXPECT_NEAR(map.brightness(), 74 / 255.0, 1e-12);
  EXPECT_TRUE(test::nearColour(*map.color(), start, 1e-12));
  EXPECT_EQ(map.alpha(), 0.6);
  EXPECT_EQ(map.backgroundColor(), Colour(1, 0, 0, 1));
  EXPECT_TRUE(test::nearColour(*picker.colorInfoView().color(), start, 1e-12));
  EXPECT_EQ(picker.brightnessSlider().brightnessLowerLimit(), 0);
  EXPECT_TRUE(test::nearColour(*picker.brightnessSlider().color(), start, 1e-6));
  ASSERT_NE(picker.alphaSlider(), nullptr);
  EXPECT_EQ(picker.alphaSlider()->alphaV(), 0.6);
  EXPECT_EQ(picker.alphaValue(), 0.6);
}

// --- Parts kept in step -----------------------------------------------------

class ColorPicker : public test::KitTest {
 protected:
  // The opacity is set to 1 because a new picker starts at 0. The target is added last, so the
  // setup itself cannot land in the list of reports.
  explicit ColorPicker(bool wantsAlpha = false) {
    picker.setColor(colourFromHexString("#1f334a"));
    picker.setAlphaValue(1);
    picker.setWantsAlpha(wantsAlpha);
    picker.addTarget(this, [this](Control&) { reports.push_back({clock_.wallMicros(), picker.color()}); },
                     ControlEventValueChanged);
  }
  // Lays the picker out and lets the map's images arrive, so it takes touches.
  void show() {
    picker.layoutIfNeeded();
    ASSERT_TRUE(concreteMap(picker).initializeQueue().waitUntilAllOperationsAreFinished());
    RunLoop::main().runDue();
  }
  // The map reports a pick of `c`, as a tap on its tile would.
  void mapPicks(const Colour& c) {
    // setColor sends no event by itself, so the action is sent by hand. The getter makes the map
    // if there has been no layout, which is why the report tests can pick without calling show().
    concreteMap(picker).setColor(c);
    picker.colorMapView().control().sendActionsForControlEvents(ControlEventValueChanged);
  }
  // The picker's colour has alpha 1, so its opacity is put back in; this is the value the info
  // view is given.
  Colour shown() const { return picker.color().withAlpha(picker.alphaValue()); }

  struct Report {
    // Wall time at delivery, the clock the gap is measured on, so differences between reports can
    // be held against kGap directly.
    std::int64_t wall;
    Colour colour;
  };
  PKColorPickerView picker{Rect(0, 0, 320, 480)};
  std::vector<Report> reports;
  EventGenerator finger;
};

TEST_F(ColorPicker, AMapPickMovesTheSlidersAndTheInfoView) {
  show();
  // Tile (2, 0) of the map, which starts at y 112.
  ASSERT_TRUE(finger.tap(picker, {40, 120}));
  // {40, 120} is {40, 8} within the map: column 2 of 20 and row 0, hence hue 0.1 and full
  // saturation.
  const HSVColor& hsv = picker.currentHsvColor();
  EXPECT_NEAR(hsv.h, 2 / 20.0, 1e-12);
  EXPECT_NEAR(hsv.s, 1, 1e-12);
  EXPECT_NEAR(hsv.v, 74 / 255.0, 1e-12) << "the map's brightness";
  EXPECT_TRUE(test::nearColour(*picker.brightnessSlider().color(), picker.color(), 1e-6));
  EXPECT_EQ(picker.colorInfoView().color(), shown());
}

TEST_F(ColorPicker, ABrightnessChangeDarkensTheMapAndKeepsHueAndSaturation) {
  show();
  const HSVColor before = picker.currentHsvColor();
  // Half way along the slider's cursor span (x 28 to 240 of its 268-point frame at x 63).
  ASSERT_TRUE(finger.tap(picker, {63 + 134, 74}));
  // The middle of the span is (28 + 240) / 2 = 134, and 63 + 134 is its x in the picker.
  EXPECT_NEAR(picker.currentHsvColor().v, 0.5, 1e-6);
  EXPECT_NEAR(picker.currentHsvColor().h, before.h, 1e-12);
  EXPECT_NEAR(picker.currentHsvColor().s, before.s, 1e-12);
  PKColorMapView& map = concreteMap(picker);
  // Compared exactly: the map is handed the picker's own value, not one worked out again from a
  // colour. The same number ends up as the layer's opacity.
  EXPECT_EQ(map.brightness(), picker.currentHsvColor().v);
  EXPECT_EQ(map.colorMapLayer()->opacity(), picker.currentHsvColor().v);
  EXPECT_EQ(map.color(), picker.color());
  EXPECT_EQ(picker.colorInfoView().color(), shown());
}

TEST_F(ColorPicker, AHexCodeMovesMapAndSliderAndStaysAsTyped) {
  show();
  // The middle of the info view, 66 points wide from x 8; the tap opens the dialog for the hex
  // code.
  ASSERT_TRUE(finger.tap(picker, {8 + 33, 14 + 30}));
  AlertView* entry = Application::shared().frontmostAlert();
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->textFieldAtIndex(0)->replaceAll("#80ff40"));
  ASSERT_TRUE(EventGenerator().tapDialogButton(1));

  const Colour typed = colourFromHexString("#80ff40");
  // Exact here and with a tolerance below: the picker's own colour goes through HSV and back,
  // which can change the last bits. The info view, as the source of the change, must keep what was
  // typed.
  EXPECT_EQ(picker.colorInfoView().color(), typed) << "not given the colour back";
  PKColorMapView& map = concreteMap(picker);
  // 0x80ff40 has a channel at 255, so its brightness is 1.
  EXPECT_NEAR(map.brightness(), 1, 1e-12);
  EXPECT_TRUE(test::nearColour(*map.color(), typed, 1e-12));
  EXPECT_EQ(map.colorCursor().color(), *map.color()) << "the cursor moved to the new colour";
  EXPECT_NEAR(*picker.brightnessSlider().brightness(), 1, 1e-12);
  EXPECT_TRUE(test::nearColour(picker.color(), typed, 1e-12));
}

TEST_F(ColorPicker, AdoptedPartsAreBroughtUpToDateAndHeardButNotShown) {
  picker.setAlphaValue(0.7);
  auto own = PKColorMapView::colorMapWithFrame({0, 0, 100, 100});
  // Ownership moves to the picker on the next line. This pointer is for looking on, and must not
  // be used once the setter has been given null below.
  PKColorMapView* map = own.get();
  picker.setColorMapView(std::move(own));
  EXPECT_EQ(&picker.colorMapView(), map);
  // A part handed in is brought up to date and listened to, but placing it in the view tree is
  // left to the owner, unlike a part the getter makes.
  EXPECT_EQ(map->superview(), nullptr);
  EXPECT_NEAR(map->brightness(), 74 / 255.0, 1e-12);
  EXPECT_EQ(map->color(), picker.color());
  EXPECT_EQ(map->alpha(), 0.7);
  EXPECT_EQ(map->tileSize(), std::nullopt) << "the setter sets no tile size";

  map->setColor(Colour(0, 0, 1, 1));
  map->sendActionsForControlEvents(ControlEventValueChanged);
  // Pure blue lies at 240 of 360 degrees, so hue 2 / 3. It reaches the picker because the setter
  // also registered it as a target.
  EXPECT_NEAR(picker.currentHsvColor().h, 2 / 3.0, 1e-12);

  picker.setColorMapView(nullptr);
  EXPECT_NE(&picker.colorMapView(), nullptr);
  EXPECT_EQ(picker.colorMapView().control().superview(), &picker) << "a new one, made by the getter";
}

class ColorPickerWithAlpha : public ColorPicker {
 protected:
  // Passes the wish for alpha down to the base, so it is set before the first layout makes the
  // parts.
  ColorPickerWithAlpha() : ColorPicker(true) {}
};

TEST_F(ColorPickerWithAlpha, TheOpacityReachesMapAndInfoViewAndSurvivesOtherChanges) {
  show();
  // 0.4 lies 60% along the alpha slider's cursor span; its frame is (63, 24, 268, 31).
  ASSERT_TRUE(finger.tap(picker, {63 + 28 + 0.6 * 212, 39}));
  // The alpha slider falls from 1 at the left to 0 at the right, so 60% along means 1 - 0.6 = 0.4.
  EXPECT_NEAR(picker.alphaValue(), 0.4, 1e-6);
  // A double that survives the trip through float unchanged must have come from one; 0.4 worked
  // out in double precision would not pass.
  EXPECT_EQ(picker.alphaValue(), static_cast<double>(static_cast<float>(picker.alphaValue())))
      << "read as a 32-bit float";
  EXPECT_EQ(concreteMap(picker).alpha(), picker.alphaValue());
  EXPECT_EQ(picker.colorInfoView().color(), shown());
  EXPECT_EQ(picker.colorInfoView().color()->alpha(), picker.alphaValue());

  // Picking a tile and then a brightness changes all of hue, saturation and value, and each passes
  // a new colour on to the other parts; the opacity must come through both unchanged.
  const double alpha = picker.alphaValue();
  ASSERT_TRUE(finger.tap(picker, {40, 120}));
  ASSERT_TRUE(finger.tap(picker, {63 + 134, 74}));
  EXPECT_EQ(picker.alphaValue(), alpha);
  EXPECT_EQ(picker.colorInfoView().color()->alpha(), alpha);
  EXPECT_TRUE(test::nearColour(*picker.alphaSlider()->color(), shown(), 1e-6));
}

// --- Reports ----------------------------------------------------------------
// Created at the fixture's wall time; `advance` moves the run loop's clock,
// running whatever falls due.

void advance(std::int64_t micros) { RunLoop::main().advance(micros); }

// Creation counts as a report for the gap, so even the very first change is held if it comes too
// soon. The timer is set for one microsecond after the gap, the first moment that is past it.
TEST_F(ColorPicker, AChangeWithinTheGapAfterCreationIsReportedOnceTheGapHasPassed) {
  const std::int64_t created = clock_.wallMicros();
  advance(10'000);
  mapPicks(Colour(1, 0, 0, 1));
  EXPECT_TRUE(reports.empty());
  // Brings the clock to exactly kGap after creation, the last moment at which nothing may go out.
  advance(kGap - 10'000);
  EXPECT_TRUE(reports.empty()) << "66,666 is not past the gap";
  advance(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wall, created + kGap + 1);
  EXPECT_EQ(reports[0].colour, Colour(1, 0, 0, 1));
  advance(1'000'000);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ColorPicker, AChangeIsReportedAtOnceOnlyPastTheGap) {
  struct Case {
    const char* name;
    std::int64_t after;
    bool atOnce;
  } cases[] = {
      {"exactly the gap", kGap, false},
      {"one microsecond more", kGap + 1, true},
      {"well past", 1'000'000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A quiet second puts the next pick well past the gap, so it goes out at once and becomes the
    // start from which c.after counts.
    advance(1'000'000);
    reports.clear();
    mapPicks(Colour(0, 1, 0, 1));
    ASSERT_EQ(reports.size(), 1u);
    const std::int64_t last = reports[0].wall;

    advance(c.after);
    mapPicks(Colour(0, 0, 1, 1));
    ASSERT_EQ(reports.size(), c.atOnce ? 2u : 1u);
    EXPECT_EQ(picker.hasPendingReport(), !c.atOnce);
    advance(1'000'000);
    ASSERT_EQ(reports.size(), 2u) << "held back or not, reported once";
    // A held change goes out at the last report plus the gap plus 1, whenever it was made. At
    // exactly the gap that is a wait of one microsecond.
    EXPECT_EQ(reports[1].wall, c.atOnce ? last + c.after : last + kGap + 1);
    EXPECT_EQ(reports[1].colour, Colour(0, 0, 1, 1));
  }
}

TEST_F(ColorPicker, OfTwoChanges50msApartTheSecondFollowsWhenTheGapEnds) {
  advance(200'000);
  mapPicks(Colour(1, 0, 0, 1));
  const std::int64_t first = clock_.wallMicros();
  advance(50'000);
  mapPicks(Colour(1, 1, 0, 1));
  advance(10'000);
  mapPicks(Colour(0, 1, 1, 1));  // held too; the one pending report will carry it
  // With the first report at 0, the changes at 50,000 and 60,000 share one timer, which fires at
  // 66,667. The report then shows the colour the picker has at that moment, so the yellow in
  // between is not reported.
  ASSERT_EQ(reports.size(), 1u);
  advance(1'000'000);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].wall, first + kGap + 1);
  EXPECT_EQ(reports[1].colour, Colour(0, 1, 1, 1));
}

TEST_F(ColorPicker, AReportThatCarriesAHeldChangeCancelsTheTrailingOne) {
  advance(10'000);
  mapPicks(Colour(1, 0, 0, 1));
  // Held at 10,000, with the trailing report due at 66,667 on the run loop's clock.
  ASSERT_TRUE(picker.hasPendingReport());
  // The wall clock jumps ahead of the run loop's (a clock set by the user, say).
  clock_.setWallMicros(clock_.wallMicros() + 1'000'000);
  mapPicks(Colour(0, 1, 0, 1));
  // The wall clock now says over a second has passed, so this change goes out at once and carries
  // the held one with it. If the timer were left running, the advance below would bring a second
  // report.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(picker.hasPendingReport());
  advance(1'000'000);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ColorPicker, AWallClockThatStepsBackHoldsReportsUntilItPassesTheLastOneAgain) {
  advance(100'000);
  mapPicks(Colour(1, 0, 0, 1));
  const std::int64_t last = reports.back().wall;
  clock_.setWallMicros(last - 500'000);
  // The time since the last report is now -500,000, which is not past the gap, so the change is
  // held.
  mapPicks(Colour(0, 1, 0, 1));
  advance(500'000);
  // The wall clock is back at the time of the last report and the gap has yet to pass, so the
  // change waits 566,667 microseconds in all.
  EXPECT_EQ(reports.size(), 1u);
  advance(kGap + 1);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].wall, last + kGap + 1);
  EXPECT_EQ(reports[1].colour, Colour(0, 1, 0, 1));
}

TEST_F(ColorPicker, ADragIsReportedAtMostOncePerGapAndEndsOnTheFinalColour) {
  show();
  advance(1'000'000);
  // 40 steps over 0.3 s: a step every 7,500 microseconds, along the map's top row.
  ASSERT_TRUE(finger.drag(picker, {8, 120}, {300, 120}, 40, 0.3));
  // The finger has lifted: the final colour went out with it, nothing waits.
  EXPECT_FALSE(picker.hasPendingReport());
  EXPECT_EQ(reports.back().colour, picker.color());
  // A further second must bring nothing new, as the lift has already sent the final colour.
  advance(1'000'000);
  ASSERT_GE(reports.size(), 2u);
  // During the drag at most once per gap; the last one goes when the finger lifts.
  for (std::size_t i = 1; i + 1 < reports.size(); ++i) EXPECT_GT(reports[i].wall - reports[i - 1].wall, kGap) << i;
  // The loop leaves out the last pair because the report at the lift does not wait for the gap and
  // may follow closely on the one before.
  EXPECT_EQ(reports.back().colour, picker.color());
  // 300 / 16 = 18.75, so column 18.
  EXPECT_NEAR(picker.currentHsvColor().h, 18 / 20.0, 1e-12) << "the tile under the finger at the end";
}

TEST_F(ColorPicker, AnOwnerGetsTheHeldChangeOnRequestAndAPickerThatGoesLeavesNothingBehind) {
  for (bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "the owner asks before it goes" : "it just goes");
    auto doomed = std::make_unique<PKColorPickerView>(Rect(0, 0, 320, 480));
    int heard = 0;
    doomed->addTarget(this, [&heard](Control&) { ++heard; }, ControlEventValueChanged);
    // Sent right after creation and so within the gap, which makes sure there is a held change in
    // both rounds.
    doomed->sendActions();
    ASSERT_TRUE(doomed->hasPendingReport());
    if (asked) doomed->reportHeldBackChange();
    // Checks just the round in which the owner asked; in the other the change stays pending until
    // the picker is destroyed.
    EXPECT_FALSE(doomed->hasPendingReport() && asked);
    doomed.reset();
    advance(1'000'000);
    // When the picker simply goes, its held change is lost without a report, and the timer must
    // not fire on the destroyed picker during the advance above.
    EXPECT_EQ(heard, asked ? 1 : 0);
  }
}

TEST_F(ColorPicker, TheEndOfADragOnTheBrightnessSliderReportsTheHeldChange) {
  show();
  advance(1'000'000);
  Control& slider = picker.brightnessSlider().control();
  const Rect f = slider.frame();
  // Ten steps in 50,000 microseconds fit inside one gap, so after the first report the rest are
  // held and the lift has to send the last. The 30 points at each end keep the finger within the
  // cursor's span, which runs from 28 to 240 in the slider.
  ASSERT_TRUE(finger.drag(picker, {f.minX() + 30, f.midY()}, {f.maxX() - 30, f.midY()}, 10, 0.05));
  EXPECT_FALSE(picker.hasPendingReport());
  EXPECT_EQ(reports.back().colour, picker.color());
}

}  // namespace
}  // namespace vl
