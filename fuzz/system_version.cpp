// The system version string the device reports, compared as the pane
// compares it at load. The comparison must be an order: reflexive,
// antisymmetric and transitive, whatever the strings hold.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/DeviceEnvironment.h"
#include "host/ui/Device.h"

namespace {
int sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Up to three versions, one a line.
  std::string_view parts[3];
  for (std::string_view& part : parts) {
    std::size_t nl = input.find('\n');
    part = input.substr(0, nl);
    input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
  }
  const auto& [a, b, c] = parts;
  using vl::compareVersionsNumerically;
  if (compareVersionsNumerically(a, a) != 0) std::abort();
  int ab = sign(compareVersionsNumerically(a, b)), ba = sign(compareVersionsNumerically(b, a));
  if (ab != -ba) std::abort();
  int bc = sign(compareVersionsNumerically(b, c)), ac = sign(compareVersionsNumerically(a, c));
  if (ab <= 0 && bc <= 0 && ac > 0) std::abort();
  if (ab >= 0 && bc >= 0 && ac < 0) std::abort();

  vl::DeviceProfile profile = vl::Device::current();
  profile.systemVersion = std::string(a);
  vl::Device::setCurrent(profile);
  vl::initialiseDeviceFlags();
  if (vl::isIOS81OrLater != (compareVersionsNumerically(a, "8.1") >= 0)) std::abort();
  return 0;
}
