// The banner row: the device's picture in a 100-point strip that follows the cell's width.

#include <gtest/gtest.h>

#include "base/PaneConstants.h"
#include "host/prefs/TableView.h"
#include "host/ui/Application.h"
#include "host/ui/ImageView.h"
#include "root/VLBannerCell.h"
#include "root/VeluminePrefsListController.h"
#include "tests/support/PaneTest.h"
#include "tests/support/Png.h"

namespace vl::test {
namespace {

// Builds banner cells by hand and through the root page, and checks which picture each device
// profile gets and how the strip and picture keep to the width. The fixture writes two pictures of
// different widths before a test body runs, so the pixel width of the loaded image tells which
// file was read. Each test sets the device before it makes a cell or asks for the picture's path,
// because the profile in force decides both.
struct Kind {
  const char* profile;
  const char* picture;
  int pictureWidth;  // the test's pictures differ in size, so the one shown tells which was read
  double cornerRadius;
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.profile; }

class BannerCell : public PaneTest, public ::testing::WithParamInterface<Kind> {
 protected:
  // EXPECT is used because ASSERT cannot compile in a constructor; a failed write is recorded and
  // the test body still runs.
  BannerCell() {
    EXPECT_TRUE(writePng(root_.real(std::string(kBundleFolder) + "/banner_iphone.png"), 64, 20));
    EXPECT_TRUE(writePng(root_.real(std::string(kBundleFolder) + "/banner_ipad.png"), 150, 20));
  }
  // The strip is the content view's one plain view; the picture is its one subview.
  static View* strip(VLBannerCell& cell) {
    for (auto& v : cell.contentView().subviews())
      if (v->className() == "View") return v.get();
    return nullptr;
  }
  static ImageView* picture(VLBannerCell& cell) {
    View* s = strip(cell);
    // Null means no strip, a subview count other than one, or a subview that is not an ImageView,
    // so one null check in a test covers all three.
    return s && s->subviews().size() == 1 ? dynamic_cast<ImageView*>(s->subviews()[0].get()) : nullptr;
  }
};

TEST_P(BannerCell, ShowsTheDevicePictureInAStripThatFollowsTheWidth) {
  useDevice(*DeviceProfile::named(GetParam().profile));
  PSSpecifier row;
  auto cell = VLBannerCell::make(3, "banner", &row);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->style(), PSTableCell::kDefaultStyle);
  EXPECT_EQ(cell->specifier(), &row);
  EXPECT_TRUE(VLBannerCell::picturePath().ends_with(GetParam().picture));

  View* s = strip(*cell);
  ImageView* p = picture(*cell);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(p, nullptr);
  const double width = cell->frame().width();
  EXPECT_EQ(s->frame(), Rect(0, 0, width, 100));
  EXPECT_EQ(p->frame(), Rect(0, 0, width, 100));
  // Aspect fill can overhang the strip: at 568 wide, the 64 by 20 picture grows 8.875 times to
  // 177.5 high, so 77.5 points must be clipped.
  EXPECT_TRUE(s->clipsToBounds());
  EXPECT_EQ(s->layer().cornerRadius(), GetParam().cornerRadius);
  EXPECT_EQ(s->autoresizingMask(), FlexibleWidth);
  EXPECT_EQ(p->autoresizingMask(), FlexibleWidth);
  EXPECT_EQ(p->contentMode(), ContentMode::ScaleAspectFill);
  ASSERT_NE(p->image(), nullptr);
  EXPECT_EQ(p->image()->pixelWidth(), GetParam().pictureWidth);

  // The cell is 130 high here while the strip must stay at 100, since only the width is flexible.
  // The same two views must follow each change, wider or narrower.
  for (double w : {568.0, 1024.0, 300.0}) {
    SCOPED_TRACE(w);
    cell->setFrame({0, 0, w, 130});
    EXPECT_EQ(s->frame(), Rect(0, 0, w, 100));
    EXPECT_EQ(p->frame(), Rect(0, 0, w, 100));
  }
}

TEST_P(BannerCell, AMissingPictureLeavesTheStripEmpty) {
  useDevice(*DeviceProfile::named(GetParam().profile));
  // The path is asked for after useDevice, so the file removed is this device's own. The other
  // picture stays, and falling back to it would fail the null check below.
  std::filesystem::remove(root_.real(VLBannerCell::picturePath()));
  auto cell = VLBannerCell::make(PSTableCell::kDefaultStyle, "banner", nullptr);
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(picture(*cell), nullptr);
  EXPECT_EQ(picture(*cell)->image(), nullptr);
}

TEST_P(BannerCell, TheRootPageShowsItInItsFirstRowAtTheStripHeight) {
  useDevice(*DeviceProfile::named(GetParam().profile));
  auto& page = push<VeluminePrefsListController>();
  PSSpecifier* first = page.specifiers().at(0).get();
  auto* cell = dynamic_cast<VLBannerCell*>(page.table().cellForRow(first));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->frame().height(), VLBannerCell::kStripHeight);
  EXPECT_EQ(strip(*cell)->frame().width(), page.table().bounds().width());
  ASSERT_NE(picture(*cell)->image(), nullptr);
  EXPECT_EQ(picture(*cell)->image()->pixelWidth(), GetParam().pictureWidth);

  // Turned, the table is as wide as the screen held sideways, and so is the strip.
  Application::shared().setOrientation(Orientation::Landscape);
  // The profile keeps its size upright, so its height is the table's width once turned.
  const double sideways = DeviceProfile::named(GetParam().profile)->screenSize.height;
  EXPECT_EQ(page.table().bounds().width(), sideways);
  EXPECT_EQ(cell->frame(), Rect(0, cell->frame().y(), sideways, VLBannerCell::kStripHeight));
  EXPECT_EQ(strip(*cell)->frame(), Rect(0, 0, sideways, VLBannerCell::kStripHeight));
  EXPECT_EQ(picture(*cell)->frame(), Rect(0, 0, sideways, VLBannerCell::kStripHeight));
}

INSTANTIATE_TEST_SUITE_P(Devices, BannerCell,
                         ::testing::Values(Kind{"iphone", "/VeluminePrefs.bundle/banner_iphone.png", 64, 0},
                                           Kind{"iphone6plus", "/VeluminePrefs.bundle/banner_iphone.png", 64, 0},
                                           Kind{"ipad", "/VeluminePrefs.bundle/banner_ipad.png", 150, 5}),
                         [](const auto& info) { return std::string(info.param.profile); });

}  // namespace
}  // namespace vl::test
