// The pane's own rows as the screen shows them: its button rows in its tint,
// and the banner's corners on each kind of device.

#include <gtest/gtest.h>

#include "base/PaneConstants.h"
#include "host/prefs/TableView.h"
#include "host/render/ScreenRenderer.h"
#include "root/VLBannerCell.h"
#include "root/VeluminePrefsListController.h"
#include "tests/support/PaneTest.h"
#include "tests/support/Pixels.h"
#include "tests/support/Png.h"

namespace vl::test {
namespace {

const Colour kPaneTint{52 / 255.0, 170 / 255.0, 220 / 255.0, 1};
const Colour kBannerPicture{0.2, 0.6, 0.8, 1};  // what Png.h paints

class PanePictures : public PaneTest {
 protected:
  // The root page on the device, and where a row's cell lies on the screen.
  VeluminePrefsListController& openRoot(const char* device) {
    useDevice(*DeviceProfile::named(device));
    EXPECT_TRUE(writePng(root_.real(std::string(kBundleFolder) + "/banner_iphone.png"), 640, 200));
    EXPECT_TRUE(writePng(root_.real(std::string(kBundleFolder) + "/banner_ipad.png"), 1536, 200));
    return push<VeluminePrefsListController>();
  }
  static Rect onScreen(PSListController& page, const std::string& rowId) {
    Rect f = page.table().cellForRow(page.specifierForID(rowId))->frame();
    return {f.x(), f.y() + ScreenRenderer::contentTop(), f.width(), f.height()};
  }
};

TEST_F(PanePictures, ButtonRowsShowTheirTitlesInThePaneTint) {
  auto& page = openRoot("ipad");
  Canvas picture = ScreenRenderer().render();
  for (const char* row : {"emailSupport", "twitter"}) {
    SCOPED_TRACE(row);
    Rect cell = onScreen(page, row);
    Rect title(cell.x() + 15, cell.y(), 200, cell.height());
    EXPECT_GT(countNear(picture, title, kPaneTint, 0.03), 150);
    EXPECT_EQ(countNear(picture, title, kHostTint, 0.1), 0);
  }
}

TEST_F(PanePictures, TheBannerHasRoundedCornersOnAPadOnly) {
  struct Case {
    const char* device;
    bool rounded;
  } cases[] = {{"ipad", true}, {"iphone", false}, {"iphone6plus", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    auto& page = openRoot(c.device);
    Canvas picture = ScreenRenderer().render();
    Rect banner = onScreen(page, "banner");
    // Just inside each corner, and a little further in along the diagonal.
    for (auto [x, y, dx, dy] : {std::array<double, 4>{banner.minX(), banner.minY(), 1, 1},
                                {banner.maxX(), banner.minY(), -1, 1},
                                {banner.minX(), banner.minY() + VLBannerCell::kStripHeight, 1, -1},
                                {banner.maxX(), banner.minY() + VLBannerCell::kStripHeight, -1, -1}}) {
      EXPECT_EQ(near(picture.colourAt({x + 0.5 * dx, y + 0.5 * dy}), kBannerPicture), !c.rounded);
      EXPECT_TRUE(near(picture.colourAt({x + 4 * dx, y + 4 * dy}), kBannerPicture));
    }
  }
}

}  // namespace
}  // namespace vl::test
