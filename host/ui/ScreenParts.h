#pragma once
// Parts of the screen drawn without views of their own (the navigation bar's
// buttons, a dialog's buttons, keyboard keys and the bar above them, a
// composer's buttons). The drawing side lists them from the geometry it draws
// with, so a touch finds each part where the picture shows it.

#include <functional>
#include <string>
#include <vector>

#include "host/ui/Geometry.h"

namespace vl {

struct ScreenPart {
  std::string name;  // what a report calls it: "Back", "Button \"OK\"", "Key 5"
  Rect frame;        // in screen points
  std::function<void()> action;  // what a tap on it does
};

class ScreenParts {
 public:
  struct Cover {
    std::vector<ScreenPart> parts;  // frontmost first
    // A dialog or presented screen: a touch that misses every part lands nowhere.
    bool modal = false;
  };

  virtual ~ScreenParts() = default;
  // What lies over the pages now.
  virtual Cover cover() const = 0;
};

}  // namespace vl
