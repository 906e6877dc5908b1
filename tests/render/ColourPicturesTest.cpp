// Colour rows and the colour page as the screen shows them: the row's round
// swatch, the picker's map on the larger phone, and its cursor where a finger
// picked.

#include <gtest/gtest.h>

#include <algorithm>

#include "colour/CircleColourView.h"
#include "colour/DMVLColourPickerController.h"
#include "colour/DMVLColourPickerLinkCell.h"
#include "host/foundation/OperationQueue.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/TableView.h"
#include "host/render/ScreenRenderer.h"
#include "host/ui/EventGenerator.h"
#include "kit/PKColorPickerView.h"
#include "tests/colour/ColourTestSupport.h"
#include "tests/support/PaneTest.h"
#include "tests/support/Pixels.h"

namespace vl {
namespace {

class ColourPictures : public test::PaneTest {
 protected:
  // A page with one colour row ("tintColour", stored under "TintColour").
  PSListController& pageWithColourRow() {
    PSListController& page = push("DMVLPSListController");
    page.addSpecifier(test::colourRow(&page), false);
    return page;
  }
  PKColorPickerView& openColourPage() {
    PSListController& opener = pageWithColourRow();
    auto& page = dynamic_cast<DMVLColourPickerController&>(
        push("DMVLColourPickerController", opener.specifierForID("tintColour")->clone()));
    RunLoop::main().advance(DMVLColourPickerController::kPickerDelayMicros);
    settle(page);
    EXPECT_NE(page.colorPickerView(), nullptr);
    return *page.colorPickerView();
  }
  // What the device does between run loop turns: layout, and background work handed back.
  static void settle(PSListController& page) {
    page.view().layoutIfNeeded();
    OperationQueue::waitUntilAllQueuesAreFinished();
    RunLoop::main().runDue();
  }
  // A point of a view of the page on top, on the screen: the page's view begins under the bars.
  Point onScreen(const View& view, Point p) {
    Point q = view.convertPoint(p, &navigation_->topViewController()->view());
    return {q.x, q.y + ScreenRenderer::contentTop()};
  }
};

TEST_F(ColourPictures, TheRowsSwatchIsFilledWithTheStoredColourAndRingedDarker) {
  const Colour navy(31 / 255.0, 51 / 255.0, 74 / 255.0, 1);
  const Colour::HSB hsb = navy.hsb();
  struct Case {
    const char* stored;
    Colour fill, ring;
  } cases[] = {
      {"#1f334a", navy, Colour::fromHSB(hsb.hue, hsb.saturation, std::max(0.0, hsb.brightness - 0.25))},
      {"#000000", Colour::black(), Colour::black()},
      {"#ffffff", Colour::white(1), Colour::white(0.75)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(PlistFile::write(settingsPath(), Dictionary{{"TintColour", Value(c.stored)}}).ok());
    PSListController& page = pageWithColourRow();
    auto& cell = dynamic_cast<DMVLColourPickerLinkCell&>(*page.table().cellForRow(page.specifierForID("tintColour")));
    Canvas picture = ScreenRenderer().render();
    const View& swatch = cell.circle();
    Point centre = onScreen(swatch, {15, 15});
    EXPECT_TRUE(test::near(picture.colourAt(centre), c.fill)) << ::testing::PrintToString(picture.colourAt(centre));
    // The 2-point ring, left and right of the fill.
    for (double dx : {-14.0, 13.5}) {
      Colour ring = picture.colourAt({centre.x + dx, centre.y});
      EXPECT_TRUE(test::near(ring, c.ring, 0.03)) << dx << ": " << ::testing::PrintToString(ring);
    }
    // Outside the circle, in its square's corner, the row shows through.
    EXPECT_TRUE(test::near(picture.colourAt(onScreen(swatch, {1, 1})), Colour::white(1)));
  }
}

TEST_F(ColourPictures, TheColourPageFillsTheLargerPhonesScreenWithItsMap) {
  useDevice("iphone6plus");
  PKColorPickerView& picker = openColourPage();
  Canvas picture = ScreenRenderer().render();
  EXPECT_EQ(picture.pixelWidth(), 1242);
  EXPECT_EQ(picture.pixelHeight(), 2208);
  // The map's first tile: hue 0, full saturation, at the stored white's full brightness.
  Control& map = picker.colorMapView().control();
  EXPECT_TRUE(test::near(picture.colourAt(onScreen(map, {PKColorPickerView::kTileSize / 2, PKColorPickerView::kTileSize / 2})),
                         Colour(1, 0, 0, 1), 0.03));
}

TEST_F(ColourPictures, ThePickersCursorSitsOnTheTileAFingerPicked) {
  PKColorPickerView& picker = openColourPage();
  Control& map = picker.colorMapView().control();
  const double tile = PKColorPickerView::kTileSize;
  const Point picked{6.5 * tile, 1.5 * tile};  // a saturated tile, away from where white put the cursor
  Canvas before = ScreenRenderer().render();
  ASSERT_TRUE(EventGenerator().tap(map, picked));
  Canvas after = ScreenRenderer().render();
  auto light = [](const Colour& c) { return c.red() > 0.7 && c.green() > 0.7 && c.blue() > 0.7; };
  Point centre = onScreen(map, picked), ring{centre.x + 11, centre.y};
  // The dot shows the tile's own colour; around it, the cursor's light ring lies over the map.
  EXPECT_TRUE(test::near(after.colourAt(centre), before.colourAt(centre), 0.03));
  EXPECT_FALSE(light(before.colourAt(ring)));
  EXPECT_TRUE(light(after.colourAt(ring)));
}

}  // namespace
}  // namespace vl
