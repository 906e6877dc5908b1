// The settings file's bytes as the pane meets them: every page opened and
// shown, then a setting saved over whatever the file held.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzDevice.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/ClassRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& device = vl::fuzz::FuzzDevice::shared();
  const std::string path = device.real("/User/Library/Preferences/com.mirthwick.velumine.plist");
  std::filesystem::remove_all(device.real("/User/Library/Preferences"));
  device.write(path, std::string_view(reinterpret_cast<const char*>(data), size));
  if (device.tour() < 1) std::abort();
  auto page = vl::ClassRegistry::shared().makePage("OffsetSettingsController");
  page->setBundlePath(device.bundle());
  if (vl::PSSpecifier* row = page->specifierForID("LSCustomOffsets")) {
    page->setValueForSpecifier(vl::Value(true), *row);
    auto after = vl::PlistFile::read(path);
    if (!after.ok() || after.value()["LSCustomOffsets"] != vl::Value(true)) std::abort();  // the save was lost
  }
  device.settle();
  return 0;
}
