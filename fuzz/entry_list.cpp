// An entry list's bytes, as the settings host's loader reads it: the bundle
// it names must stay a plain name inside the bundles folder.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzDevice.h"
#include "host/prefs/BundleLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& device = vl::fuzz::FuzzDevice::shared();
  const std::string path = device.real(std::string(vl::BundleLoader::kEntriesFolder) + "/Fuzzed.plist");
  device.write(path, std::string_view(reinterpret_cast<const char*>(data), size));
  for (const vl::BundleLoader::Entry& entry : vl::BundleLoader::entries()) {
    if (entry.bundle == "VeluminePrefs") continue;  // the real one would load the pane's module
    auto loaded = vl::BundleLoader::load(entry);
    if (loaded.ok()) std::abort();  // no such bundle exists on this device
    if (loaded.reason().empty()) std::abort();
  }
  return 0;
}
