#include "host/ui/Device.h"

#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>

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
    p.model = "iPhone7,1";
    p.screenSize = {414, 736};
    p.scale = 3;
    return p;
  }
  if (name == "ipad") {
    p.idiom = UserInterfaceIdiom::Pad;
    p.model = "iPad4,1";
    p.screenSize = {768, 1024};
    p.scale = 2;
    return p;
  }
  return std::nullopt;
}

const DeviceProfile& Device::current() { return storage(); }
void Device::setCurrent(DeviceProfile profile) { storage() = std::move(profile); }
void Device::setOrientation(Orientation orientation) { storage().orientation = orientation; }

const char* orientationName(Orientation orientation) {
  return orientation == Orientation::Landscape ? "landscape" : "portrait";
}

std::optional<Orientation> orientationNamed(const std::string& name) {
  if (name == "portrait") return Orientation::Portrait;
  if (name == "landscape") return Orientation::Landscape;
  return std::nullopt;
}

}  // namespace vl

// The platform's `uname`, for every caller in the process (the pane reads the
// machine through it): the kernel's record with the device's model as the
// machine. This library comes before the C library in the lookup order, so
// this definition is the one callers reach.
extern "C" int uname(struct utsname* info) noexcept {
  if (syscall(SYS_uname, info) != 0) return -1;
  const std::string& model = vl::Device::current().model;
  if (!model.empty()) {
    std::size_t n = std::min(model.size(), sizeof info->machine - 1);
    std::copy_n(model.data(), n, info->machine);
    info->machine[n] = '\0';
  }
  return 0;
}
