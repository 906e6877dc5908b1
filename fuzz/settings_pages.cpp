// The settings file's bytes as the pane meets them: every page opened and
// shown, then a setting saved over whatever the file held.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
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
    std::optional<vl::Failure> told;
    vl::PlistFile::setFailureObserver([&told](const vl::Failure& f) { told = f; });
    page->setValueForSpecifier(vl::Value(true), *row);
    vl::PlistFile::setFailureObserver(nullptr);
    auto after = vl::PlistFile::read(path);
    if (!after.ok() || after.value()["LSCustomOffsets"] != vl::Value(true)) {
      // A file the reader will not take as it stands (past its limits, in an
      // encoding it does not read) is never replaced by one setting's save:
      // the failure must be told and the file left whole. Anything else is a
      // lost save.
      std::ifstream in(path, std::ios::binary);
      const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (!told || now != std::string_view(reinterpret_cast<const char*>(data), size)) std::abort();
    }
  }
  device.settle();
  return 0;
}
