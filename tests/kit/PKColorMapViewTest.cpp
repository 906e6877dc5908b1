/*
 * Exercises the colour map control: how a point becomes a tile with a hue and a saturation, how a
 * colour places the cursor, and how the images are made in stages. Creation starts once a layout,
 * a tile size and a saturation limit are there; a worker queue then draws the images, and the main
 * run loop puts their layers on show. Tests that need a finished map go through the fixture in
 * that order, then send touches or set properties and read back colour, cursor and layers.
 * Value-changed events add up in one counter shared by the maps a test makes.
 */
#include "kit/PKColorMapView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "host/foundation/Coder.h"
#include "host/ui/EventGenerator.h"
#include "tests/kit/KitTestSupport.h"
#include "values/HSVColor.h"

namespace vl {
namespace {

// A 320 x 200 map with tile 16: 20 columns, 12 rows, an undrawn strip of 8 points at the bottom.
class ColorMap : public test::KitTest {
 protected:
  // The limit goes in at construction and the tile size right after, so a layout is the one thing
  // a returned map still lacks. The target adds to the fixture's counter; a test that makes
  // several maps and counts per map has to reset it.
  std::unique_ptr<PKColorMapView> makeMap(double limit = 0.95, Rect frame = {0, 0, 320, 200}) {
    auto map = PKColorMapView::colorMapWithFrame(frame, limit);
    map->setTileSize(16);
    map->addTarget(this, [this](Control&) { ++events; }, ControlEventValueChanged);
    return map;
  }
  // Lays the map out and lets the worker and then the main thread finish the creation.
  static void show(PKColorMapView& map) {
    // The order matters: layout releases the suspended queue, and the worker's last act is to
    // leave a hand-off on the main run loop, which runDue then takes. A failed ASSERT here leaves
    // this helper, not the test that called it.
    map.layoutIfNeeded();
    ASSERT_TRUE(map.initializeQueue().waitUntilAllOperationsAreFinished());
    RunLoop::main().runDue();
  }
  static HSVColor hsvOf(const PKColorMapView& map) {
    HSVColor hsv;
    HSVColorFromUIColor(map.color().value_or(Colour::clear()), hsv);
    return hsv;
  }
  // The tile the cursor's translation puts it on.
  static std::array<double, 2> cursorTile(const PKColorMapView& map) {
    // Divides by the tile size makeMap sets, so the result means nothing after setTileSize with
    // another value. Division by 16 is exact in binary, which lets tests compare tiles with ==.
    const Transform& t = map.colorCursor().transform();
    return {t.tx / 16, t.ty / 16};
  }

  int events = 0;
};

TEST_F(ColorMap, GridAndImagesForWholeTiles) {
  auto map = makeMap();
  EXPECT_EQ(map->intrinsicContentSize(), (Size{320, 192}));
  // 330 / 16 = 20.6, still 20 whole columns, and 200 / 16 = 12.5 gives 12 rows, hence 192 points
  // of height.
  map->setFrame({0, 0, 330, 200});
  EXPECT_EQ(map->intrinsicContentSize(), (Size{320, 192})) << "a partial column is no tile";

  auto colour = PKColorMapView::colorMapImageWithSize({320, 200}, 16, 0.95);
  auto black = PKColorMapView::backgroundImageWithSize({320, 200}, 16);
  ASSERT_TRUE(colour && black);
  EXPECT_EQ(colour->size(), (Size{320, 192}));
  EXPECT_EQ(black->size(), (Size{320, 192}));
  EXPECT_EQ(colour->pixelWidth(), 640) << "at the screen's scale";
  EXPECT_TRUE(std::all_of(black->pixels().begin(), black->pixels().end(),
                          [](std::uint32_t p) { return p == 0xFF000000u; }));
}

TEST_F(ColorMap, EachTileHasItsHueAndSaturation) {
  for (double limit : {0.95, 1.0}) {
    SCOPED_TRACE(limit);
    // 5 columns and 4 rows.
    auto image = PKColorMapView::colorMapImageWithSize({80, 64}, 16, limit);
    ASSERT_TRUE(image);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("column " + std::to_string(i) + ", row " + std::to_string(j));
        // Hue steps by 1/5 from column 0 and so stops at 0.8, short of 1, which would be red
        // again. Saturation falls over rows - 1 = 3 steps: with limit 0.95 row 2 has 1 - 0.95 * 2
        // / 3 = 0.367 and row 3 has 0.05.
        Colour want = Colour::fromHSB(i / 5.0, 1 - limit * j / 3, 1, 1);
        EXPECT_TRUE(test::nearColour(test::pixelAtPoint(*image, i * 16 + 8, j * 16 + 8), want));
        // A point close to the tile's right edge must match its middle: a tile is one flat colour,
        // with no blend into the next column.
        EXPECT_TRUE(test::nearColour(test::pixelAtPoint(*image, i * 16 + 15.9, j * 16), want)) << "tile corner";
      }
  }
}

TEST_F(ColorMap, ASingleRowIsFullySaturated) {
  // 20 / 16 leaves one row, so rows - 1 is 0 and the row fraction used for taller maps would be 0
  // / 0. Both the image and the pick must give saturation 1 instead.
  auto image = PKColorMapView::colorMapImageWithSize({32, 20}, 16, 0.95);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{32, 16}));
  EXPECT_TRUE(test::nearColour(test::pixelAtPoint(*image, 24, 8), Colour::fromHSB(0.5, 1, 1)));

  auto map = makeMap(0.95, {0, 0, 32, 20});
  show(*map);
  EventGenerator finger;
  // x 20 falls in column 1 of 2, so the hue is 1 / 2.
  ASSERT_TRUE(finger.tap(*map, {20, 10}));
  EXPECT_EQ(events, 1);
  EXPECT_NEAR(hsvOf(*map).s, 1, 1e-12);
  EXPECT_NEAR(hsvOf(*map).h, 0.5, 1e-12);
}

// A pick truncates to a tile: {40, 100} is 2.5 by 6.25 tiles, so column 2 and row 6, with hue 2 /
// 20 and saturation 1 - 6 / 11 * limit. At y 195 the row would be 12 and is held at 11. The
// expected values use 0.95f because the limit passes through a 32-bit float; the difference of
// about 1.2e-8 is more than the 1e-9 tolerance.
TEST_F(ColorMap, TapsPickTheTileUnderTheFinger) {
  struct Case {
    const char* name;
    double limit;
    Point at;
    bool picks;
    double hue, saturation;
  } cases[] = {
      {"top left corner", 0.95, {0, 0}, true, 0, 1},
      {"bottom row, limit 0.95", 0.95, {100, 190}, true, 6 / 20.0, 1 - 0.95f},
      {"bottom row, limit 1: white, so a grey's hue", 1.0, {100, 190}, true, 0, 0},
      {"last column is never hue 1", 0.95, {319.5, 0}, true, 19 / 20.0, 1},
      {"row 6 of 12", 0.95, {40, 100}, true, 2 / 20.0, 1 - 6 / 11.0 * 0.95f},
      {"undrawn strip counts as the bottom row", 0.95, {0, 195}, true, 0, 1 - 0.95f},
      {"right edge", 0.95, {320, 10}, false, 0, 0},
      {"bottom edge", 0.95, {10, 200}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events = 0;
    auto map = makeMap(c.limit);
    show(*map);
    // Black has v 0, yet a pick afterwards has v 0.5: setting a colour leaves the map's brightness
    // alone, and a pick takes that brightness.
    map->setColor(Colour::black());
    EventGenerator finger;
    // The result is not asserted, since the two edge cases are meant to miss. Bounds are half
    // open: x 320 and y 200 already lie outside a 320 x 200 map.
    finger.tap(*map, c.at);
    EXPECT_EQ(events, c.picks ? 1 : 0);
    if (!c.picks) {
      EXPECT_EQ(map->color(), Colour::black());
      continue;
    }
    HSVColor hsv = hsvOf(*map);
    EXPECT_NEAR(hsv.h, c.hue, 1e-9);
    EXPECT_NEAR(hsv.s, c.saturation, 1e-9);
    EXPECT_NEAR(hsv.v, 0.5, 1e-12) << "the current brightness";
    EXPECT_EQ(map->color()->alpha(), 1);
  }
}

TEST_F(ColorMap, ADragKeepsTheLastPointInsideAndEndsEditing) {
  auto map = makeMap();
  show(*map);
  EventGenerator finger;
  ASSERT_TRUE(finger.touchDown(*map, {8, 8}));
  finger.touchMove({40, 8});  // the pan begins
  finger.touchMove({72, 8});
  EXPECT_TRUE(map->colorCursor().editing());
  EXPECT_EQ(events, 1);
  // 72 / 16 = 4.5, so column 4; the touch down and the two moves together have made one event.
  EXPECT_NEAR(hsvOf(*map).h, 4 / 20.0, 1e-12);
  finger.touchMove({72, 150});
  finger.touchMove({72, 260});  // outside: ignored
  finger.touchUp();
  // The move to y 150 (row 9, from 9.375) was the second event. Neither the move outside nor the
  // lift adds one or changes the colour.
  EXPECT_EQ(events, 2);
  EXPECT_NEAR(hsvOf(*map).s, 1 - 9 / 11.0 * 0.95f, 1e-9);
  EXPECT_FALSE(map->colorCursor().editing());
  EXPECT_EQ(cursorTile(*map), (std::array<double, 2>{4, 9}));
}

TEST_F(ColorMap, SetColourPlacesTheCursorWithoutAnEvent) {
  struct Case {
    const char* name;
    Colour colour;
    double column, row;
  } cases[] = {
      {"hue exactly 1 is column 0", {1, 0, 1e-17}, 0, 0},
      {"hue rounding up to column 20 wraps to column 0", Colour::fromHSB(0.99, 1, 1), 0, 0},
      {"last column", Colour::fromHSB(0.95, 1, 1), 19, 0},
      {"saturation 1 is row 0", Colour::fromHSB(0.5, 1, 0.3), 10, 0},
      {"saturation 0.5 is row 6 (6.29)", Colour::fromHSB(0.25, 0.5, 1), 5, 6},
      {"half a column rounds up", Colour::fromHSB(0.525, 1, 1), 11, 0},
      {"below 1 - limit: under the last row", Colour::white(0.5), 0, 12},
  };
  HSVColor exactlyOne;
  HSVColorFromUIColor(cases[0].colour, exactlyOne);
  // Guards the first case: if the conversion gave 0 for this near-red, column 0 would come out
  // without the wrap from hue 1 being tried.
  ASSERT_EQ(exactlyOne.h, 1);
  auto map = makeMap();
  // Layout alone will do, without the worker: the cursor's place follows from frame, tile size and
  // limit, not from the images.
  map->layoutIfNeeded();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map->setColor(c.colour);
    EXPECT_EQ(cursorTile(*map), (std::array<double, 2>{c.column, c.row}));
    EXPECT_EQ(map->colorCursor().color(), c.colour);
  }
  EXPECT_EQ(events, 0);
  // (16 - 28) / 2 = -6. The last case moved the cursor down by 12 tiles, so this also shows that
  // the frame leaves the transform out.
  EXPECT_EQ(map->colorCursor().frame(), Rect(-6, -6, 28, 28)) << "centred on tile (0, 0) before the translation";
}

// The tiles are drawn at full brightness over an opaque black layer, so opacity b shows each
// channel at b times its value, which is the same hue and saturation with v = b. That is why a
// brightness change needs no new image.
TEST_F(ColorMap, BrightnessIsTheColourLayersOpacity) {
  auto defaulted = makeMap();
  show(*defaulted);
  ASSERT_NE(defaulted->colorMapLayer(), nullptr);
  EXPECT_EQ(defaulted->colorMapLayer()->opacity(), 0.5);

  auto map = makeMap();
  map->setBrightness(0.3);  // before the map exists
  EXPECT_EQ(map->colorMapLayer(), nullptr);
  show(*map);
  EXPECT_EQ(map->colorMapLayer()->opacity(), 0.3);

  // show() has just logged the fade-in, which would make the check for an empty log fail.
  AnimationLog::shared().clear();
  const auto image = map->colorMapLayer()->contents();
  for (double b : {0.0, 1.0, 0.8}) {
    map->setBrightness(b);
    EXPECT_EQ(map->colorMapLayer()->opacity(), b);
  }
  EXPECT_EQ(map->colorMapLayer()->contents(), image) << "never redrawn";
  EXPECT_TRUE(AnimationLog::shared().records().empty()) << "no implicit animation";
  EXPECT_EQ(events, 0);
}

// Turned, a shown map is laid out at another size: it draws its images for
// that size, so the tile under a finger is the tile shown; a size with the
// same whole tiles draws nothing again.
TEST_F(ColorMap, AShownMapLaidOutAtAnotherSizeIsDrawnForIt) {
  auto map = makeMap();
  show(*map);
  const auto first = map->colorMapLayer()->contents();
  map->setFrame({0, 0, 330, 200});
  show(*map);
  EXPECT_EQ(map->colorMapLayer()->contents(), first) << "the same whole tiles";

  // 208 / 16 = 13 columns and 320 / 16 = 20 rows, with no strip left over, so the layers fill the
  // whole frame.
  map->setFrame({0, 0, 208, 320});
  show(*map);
  ASSERT_NE(map->colorMapLayer()->contents(), first);
  EXPECT_EQ(map->colorMapLayer()->frame(), Rect(0, 0, 208, 320));
  EXPECT_EQ(map->colorMapBackgroundLayer()->frame(), Rect(0, 0, 208, 320));
  EXPECT_EQ(map->colorMapLayer()->contents()->size(), (Size{208, 320}));
  // 13 columns, 20 rows: the bottom right tile.
  map->update({200, 315});
  // 200 / 16 = 12.5 and 315 / 16 = 19.7 give tile (12, 19). With the grid of the old size the same
  // point would be another colour than the one drawn there.
  const HSVColor hsv = hsvOf(*map);
  EXPECT_NEAR(hsv.h, 12 / 13.0, 1e-9);
  EXPECT_NEAR(hsv.s, 0.05, 1e-6);
  EXPECT_EQ(cursorTile(*map), (std::array<double, 2>{12, 19}));
  EXPECT_EQ(map->colorMapLayer()->opacity(), 0.5) << "the brightness stays";
}

TEST_F(ColorMap, CreationWaitsForLayoutTileSizeAndLimitInAnyOrder) {
  enum Step { Layout, Tile, Limit };
  // Listed in ascending order, as next_permutation needs to go through all six orders before it
  // returns false.
  std::array<Step, 3> order{Layout, Tile, Limit};
  do {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    auto map = std::make_unique<PKColorMapView>(Coder(Dictionary{{"frame", Array{0, 0, 320, 200}}}));
    EXPECT_EQ(map->frame(), Rect(0, 0, 320, 200));
    EXPECT_EQ(map->saturationUpperLimit(), std::nullopt) << "restored maps have no limit";
    EXPECT_EQ(map->backgroundColor(), Colour::white(1));
    for (std::size_t k = 0; k < order.size(); ++k) {
      // Checked before each step, so with none, one or two of the three conditions met the queue
      // must still be suspended.
      EXPECT_FALSE(map->isAbleToCreateColorMap());
      EXPECT_TRUE(map->initializeQueue().isSuspended());
      switch (order[k]) {
        case Layout: map->layoutIfNeeded(); break;
        case Tile: map->setTileSize(16); break;
        case Limit: map->setSaturationUpperLimit(0.95); break;
      }
    }
    EXPECT_TRUE(map->isAbleToCreateColorMap());
    ASSERT_TRUE(map->initializeQueue().waitUntilAllOperationsAreFinished());
    EXPECT_NE(map->colorMapLayer(), nullptr);
    // The worker has finished and the layers can be read already, but the view stays invisible
    // until the hand-off runs.
    EXPECT_EQ(map->alpha(), 0) << "not until the main thread has taken the layers";
    RunLoop::main().runDue();
    EXPECT_EQ(map->alpha(), 1);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(ColorMap, NoMapWithoutAUsableFrameOrTile) {
  struct Case {
    const char* name;
    Rect frame;
    PKNumber tile;
  } cases[] = {
      {"zero frame", {}, 16},
      {"no width", {10, 10, 0, 200}, 16},
      {"negative height", {0, 0, 320, -5}, 16},
      {"tile size 0", {0, 0, 320, 200}, 0},
      {"negative tile size", {0, 0, 320, 200}, -16},
      {"no tile size", {0, 0, 320, 200}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto map = makeMap(0.95, c.frame);
    // Replaces the 16 from makeMap before the first layout; nullopt takes the tile size away
    // again.
    map->setTileSize(c.tile);
    map->layoutIfNeeded();
    EXPECT_FALSE(map->isAbleToCreateColorMap());
    // Waiting on a suspended queue that still holds work returns false instead of blocking, so the
    // test cannot hang here.
    EXPECT_FALSE(map->initializeQueue().waitUntilAllOperationsAreFinished()) << "still waiting, suspended";
  }
}

TEST_F(ColorMap, WithoutATileNothingIsPickedOrPlaced) {
  auto map = makeMap();
  map->layoutIfNeeded();
  map->setColor(Colour::fromHSB(0.5, 0.5, 1));
  const Transform placed = map->colorCursor().transform();
  map->setTileSize(0);
  EXPECT_EQ(map->intrinsicContentSize(), (Size{0, 0}));
  // With a tile of 0 the cursor's base is (0 - 28) / 2 = -14, while the translation keeps its old
  // value.
  EXPECT_EQ(map->colorCursor().frame(), Rect(-14, -14, 28, 28));
  map->setColor(Colour::fromHSB(0.1, 1, 1));
  map->layoutSubviews();
  EXPECT_EQ(map->colorCursor().transform(), placed) << "the cursor stays where it was";
  map->update({10, 10});
  EXPECT_EQ(events, 0);
  // The colour set without a tile is kept although the cursor could not follow it, and the update
  // at {10, 10} did not overwrite it.
  EXPECT_NEAR(hsvOf(*map).h, 0.1, 1e-12);
}

TEST_F(ColorMap, ShownMapSitsBelowHairlineAndCursorAndFadesIn) {
  View parent(Rect(0, 0, 320, 400));
  PKColorMapView* map = parent.addSubview(makeMap());
  map->setAlpha(0.4);  // the owner's alpha is replaced once the map shows
  EXPECT_EQ(map->lineLayer().frame(), Rect(0, -0.5, 320, 0.5));
  EXPECT_EQ(map->lineLayer().backgroundColor(), Colour::white(0.7, 1));
  parent.layoutIfNeeded();
  // Cleared after the parent's layout, so that the durations read below belong to the fade-in
  // alone.
  AnimationLog::shared().clear();
  show(*map);

  // Sublayers run from back to front: black must lie under the colour layer for its opacity to
  // darken it, and the hairline comes last to stay visible.
  const auto& sublayers = map->layer().sublayers();
  ASSERT_EQ(sublayers.size(), 3u);
  EXPECT_EQ(sublayers[0].get(), map->colorMapBackgroundLayer());
  EXPECT_EQ(sublayers[1].get(), map->colorMapLayer());
  EXPECT_EQ(sublayers[2].get(), &map->lineLayer());
  EXPECT_EQ(map->colorMapLayer()->frame(), Rect(0, 0, 320, 192));
  EXPECT_EQ(map->colorMapBackgroundLayer()->frame(), Rect(0, 0, 320, 192));
  EXPECT_EQ(map->alpha(), 1);
  EXPECT_EQ(AnimationLog::shared().durations(map, "alpha"), (std::vector<double>{0.2}));
  EXPECT_TRUE(parent.needsLayout()) << "the intrinsic size is new";

  // Fixed from now on: a new tile size moves the cursor's base, not the image.
  const auto image = map->colorMapLayer()->contents();
  // Unlike a new frame, a new tile size does not draw a shown map again. Just the cursor's base
  // follows: (32 - 28) / 2 = 2.
  map->setTileSize(32);
  map->layoutIfNeeded();
  EXPECT_EQ(map->colorCursor().frame(), Rect(2, 2, 28, 28));
  EXPECT_EQ(map->colorMapLayer()->contents(), image);
  EXPECT_EQ(map->layer().sublayers().size(), 3u);
}

TEST_F(ColorMap, ADiscardedMapLeavesNoWorkBehind) {
  {
    auto never = makeMap();  // waits forever for a layout
  }
  {
    auto created = makeMap();
    created->layoutIfNeeded();
    ASSERT_TRUE(created->initializeQueue().waitUntilAllOperationsAreFinished());
    EXPECT_EQ(RunLoop::main().pendingCount(), 1u) << "the hand-off waits for the main thread";
  }
  // One block ran although its map was destroyed at the end of the scope above, so the hand-off
  // must find out whether the map still exists before it touches it.
  EXPECT_EQ(RunLoop::main().runDue(), 1u);  // and finds the map gone
  {
    auto racing = makeMap();
    racing->layoutIfNeeded();  // the worker may be drawing as the map goes
  }
  // How many blocks run here depends on how far the worker got, so the count is not checked. The
  // zero below holds if no worker posts a block after its map has been destroyed.
  RunLoop::main().runDue();
  EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

}  // namespace
}  // namespace vl
