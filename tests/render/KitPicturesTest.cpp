// The colour picker kit's parts as they are drawn: map tiles under their
// brightness, and the cursor on the tile a finger picked.

#include <gtest/gtest.h>

#include "host/render/Renderer.h"
#include "kit/PKColorMapView.h"
#include "tests/kit/KitTestSupport.h"

namespace vl {
namespace {

constexpr double kTile = 16, kLimit = 0.95;
constexpr int kColumns = 20, kRows = 12;  // whole tiles in 320 x 200

class KitPictures : public test::KitTest {
 protected:
  // A map laid out, its images made on its worker and attached on the main thread.
  std::unique_ptr<PKColorMapView> shownMap() {
    auto map = PKColorMapView::colorMapWithFrame({0, 0, 320, 200}, kLimit);
    map->setTileSize(kTile);
    map->layoutIfNeeded();
    EXPECT_TRUE(map->initializeQueue().waitUntilAllOperationsAreFinished());
    RunLoop::main().runDue();
    return map;
  }
  static Point tileCentre(int column, int row) { return {(column + 0.5) * kTile, (row + 0.5) * kTile}; }
  static Colour tileColour(int column, int row, double brightness) {
    return Colour::fromHSB(static_cast<double>(column) / kColumns, 1 - kLimit * row / (kRows - 1), brightness);
  }
};

TEST_F(KitPictures, MapTilesShowTheirHueAndSaturationDarkenedByTheBrightness) {
  auto map = shownMap();
  for (double brightness : {1.0, 0.5}) {
    map->setBrightness(brightness);
    Canvas picture = Renderer().render(*map, 2);
    struct Tile {
      int column, row;
    } tiles[] = {{3, 2}, {10, 5}, {19, 11}, {7, 0}, {0, 11}};
    for (const Tile& t : tiles) {
      SCOPED_TRACE(::testing::Message() << "brightness " << brightness << ", tile " << t.column << ", " << t.row);
      EXPECT_TRUE(test::nearColour(picture.colourAt(tileCentre(t.column, t.row)),
                                   tileColour(t.column, t.row, brightness)));
    }
  }
}

TEST_F(KitPictures, TheCursorSitsOnThePickedTile) {
  auto map = shownMap();
  map->setBrightness(1);
  map->update(tileCentre(5, 3));
  Canvas picture = Renderer().render(*map, 2);
  auto light = [](const Colour& c) { return c.red() > 0.7 && c.green() > 0.7 && c.blue() > 0.7; };
  // The dot shows the picked colour; the ring around it is a light veil over the map.
  EXPECT_TRUE(test::nearColour(picture.colourAt(tileCentre(5, 3)), tileColour(5, 3, 1)));
  Point ring = tileCentre(5, 3);
  ring.x += 11;
  EXPECT_TRUE(light(picture.colourAt(ring)));
  // Where it was before, the map shows plainly.
  EXPECT_TRUE(test::nearColour(picture.colourAt({kTile / 2 + 11, kTile / 2}), tileColour(1, 0, 1)));
}

}  // namespace
}  // namespace vl
