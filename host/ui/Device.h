#pragma once
// The device the pane runs on: set by the host before the pane loads, since
// the pane reads what it needs of it once, at load.

#include <optional>
#include <set>
#include <string>

#include "host/ui/Geometry.h"

namespace vl {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

// How the device is held. The main screen's bounds follow it: in landscape
// its width and height are swapped.
enum class Orientation { Portrait, Landscape };

// "portrait" and "landscape".
const char* orientationName(Orientation orientation);
std::optional<Orientation> orientationNamed(const std::string& name);

struct DeviceProfile {
  std::string name = "iphone";
  // Absent: the device cannot answer the idiom query.
  std::optional<UserInterfaceIdiom> idiom = UserInterfaceIdiom::Phone;
  std::string systemVersion = "8.1.2";
  // The hardware model identifier, which the system's `uname` reports as the
  // machine on a device ("iPhone6,1": an iPhone 5s).
  std::string model = "iPhone6,1";
  // The screen held upright; `Screen::bounds` turns it with the orientation.
  Size screenSize{320, 568};
  Orientation orientation = Orientation::Portrait;
  double scale = 2;
  bool canSendMail = true;
  bool canPost = true;  // a post composer is available for the Twitter service
  std::set<std::string> openableSchemes{"http", "https", "mailto"};

  // The named profiles: "iphone", "iphone6plus", "ipad".
  static std::optional<DeviceProfile> named(const std::string& name);
};

// On this platform `uname` (sys/utsname.h) answers as the device would: the
// machine field holds the current profile's model identifier; the other fields
// are the system's own.
class Device {
 public:
  static const DeviceProfile& current();
  static void setCurrent(DeviceProfile profile);

  static bool respondsToUserInterfaceIdiom() { return current().idiom.has_value(); }
  static UserInterfaceIdiom userInterfaceIdiom() {
    return current().idiom.value_or(UserInterfaceIdiom::Phone);
  }
  static const std::string& systemVersion() { return current().systemVersion; }
  static Orientation orientation() { return current().orientation; }
  // Only the device's state: `Application::setOrientation` turns what is on screen.
  static void setOrientation(Orientation orientation);
};

}  // namespace vl
