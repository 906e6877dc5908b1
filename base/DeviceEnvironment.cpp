/*
 * Holds the pane's process-wide device state: two flags that read false until
 * initialiseDeviceFlags fills them from the host, and a saved tint that callers change through the
 * reference they get.
 */
#include "base/DeviceEnvironment.h"

#include <sys/utsname.h>

#include "host/ui/Device.h"

namespace vl {

bool isPad = false;
bool isIOS81OrLater = false;

void initialiseDeviceFlags() {
  // The idiom is asked for only when the device answers that query; otherwise the flag stays
  // false.
  isPad = Device::respondsToUserInterfaceIdiom() && Device::userInterfaceIdiom() == UserInterfaceIdiom::Pad;
  isIOS81OrLater = compareVersionsNumerically(Device::systemVersion(), kIOS81Version) >= 0;
}

int compareVersionsNumerically(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      // Compare digit runs as numbers of any length: skip leading zeros, then
      // the longer run is the larger number, else the first differing digit decides.
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      // A run of zeros is now empty, so "0" sorts before "1" and "8.01" equals "8.1".
      std::size_t si = i, sj = j;
      while (i < a.size() && digit(a[i])) ++i;
      while (j < b.size() && digit(b[j])) ++j;
      std::size_t li = i - si, lj = j - sj;
      if (li != lj) return li < lj ? -1 : 1;
      int c = a.substr(si, li).compare(b.substr(sj, lj));
      if (c != 0) return c < 0 ? -1 : 1;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  // All compared parts matched, so leftover text makes a string later: "8.1.2" follows "8.1", and
  // "8.0" follows "8".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string machineName() {
  utsname info{};
  if (uname(&info) != 0 || info.machine[0] == '\0') return "Unknown";
  return info.machine;
}

std::optional<Colour>& savedHostTint() {
  static std::optional<Colour> tint;
  return tint;
}

}  // namespace vl
