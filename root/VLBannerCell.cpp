#include "root/VLBannerCell.h"

#include "base/DeviceEnvironment.h"
#include "base/PaneConstants.h"
#include "host/foundation/FileSystem.h"
#include "host/ui/ImageView.h"

namespace vl {

VLBannerCell::VLBannerCell(int, std::string reuseIdentifier, PSSpecifier* specifier)
    : PSTableCell(kDefaultStyle, std::move(reuseIdentifier), specifier) {
  const Rect cell = frame();
  const Rect stripFrame(cell.x(), cell.y(), cell.width(), kStripHeight);
  auto strip = std::make_unique<View>(stripFrame);
  strip->setAutoresizingMask(FlexibleWidth);
  strip->setClipsToBounds(true);

  auto picture = std::make_unique<ImageView>(stripFrame);
  picture->setImageFile(FileSystem::real(picturePath()));
  if (isPad) strip->layer().setCornerRadius(kTabletCornerRadius);
  picture->setAutoresizingMask(FlexibleWidth);
  picture->setContentMode(ContentMode::ScaleAspectFill);
  strip->addSubview(std::move(picture));
  contentView().addSubview(std::move(strip));
}

std::unique_ptr<VLBannerCell> VLBannerCell::make(int style, std::string reuseIdentifier, PSSpecifier* specifier) {
  return std::make_unique<VLBannerCell>(style, std::move(reuseIdentifier), specifier);
}

std::string VLBannerCell::picturePath() {
  return std::string("/Library/PreferenceBundles/") + kBundleName + ".bundle/" +
         (isPad ? "banner_ipad.png" : "banner_iphone.png");
}

}  // namespace vl
