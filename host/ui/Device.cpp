#include "host/ui/Device.h"

namespace vl {

namespace {
DeviceProfile& storage() {
  static DeviceProfile profile;
  return profile;
}
}  // namespace

std::optional<DeviceProfile> DeviceProfile::named(const std::string& name) {
  DeviceProfile p;
  p.name = name;
  if (name == "iphone") return p;
  if (name == "iphone6plus") {
    p.screenSize = {414, 736};
    p.scale = 3;
    return p;
  }
  if (name == "ipad") {
    p.idiom = UserInterfaceIdiom::Pad;
    p.screenSize = {768, 1024};
    p.scale = 2;
    return p;
  }
  return std::nullopt;
}

const DeviceProfile& Device::current() { return storage(); }
void Device::setCurrent(DeviceProfile profile) { storage() = std::move(profile); }

}  // namespace vl
