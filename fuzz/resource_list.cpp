// A resource list's bytes in place of one of the pane's lists (the first byte
// picks which): every page opened and shown, rows missing or of any type.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& device = vl::fuzz::FuzzDevice::shared();
  static const std::vector<std::string> lists = [] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(VL_BUNDLE_SOURCE)) {
      std::string n = e.path().filename().string();
      if (n.size() > 11 && n.ends_with("Prefs.plist")) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }();
  if (size < 1 || lists.empty()) return 0;
  const std::string& list = lists[data[0] % lists.size()];
  device.write(device.bundle() + "/" + list, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  device.tour();
  device.restoreBundle();
  return 0;
}
