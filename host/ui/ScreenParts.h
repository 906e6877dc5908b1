#pragma once
// Parts of the screen drawn without views of their own (the navigation bar's
// buttons, a dialog's buttons, keyboard keys and the bar above them, a
// composer's buttons). The drawing side lists them from the geometry it draws
// with, so a touch finds each part where the picture shows it, and registers
// the list with the application (`Application::setScreenParts`), where every
// finger looks. A part's action is the only way to what it does.

#include <functional>
#include <string>
#include <vector>

#include "host/ui/Geometry.h"

namespace vl {

struct ScreenPart {
  // The names of the parts a finger asks for by name.
  static constexpr const char* kBack = "Back";
  static constexpr const char* kRightBarButton = "Right bar button";
  static std::string button(const std::string& title) { return "Button \"" + title + "\""; }

  std::string name;  // what a report calls it: "Back", "Button \"OK\"", "Key 5"
  Rect frame;        // in screen points
  std::function<void()> action;  // what a touch that ends on it does; none where a touch does not reach it
  std::string text;              // the words drawn in it, if any: a title, a message, a field's text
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
  // Everything drawn without views, back to front, for reports: the bars, a
  // presented screen, a dialog with its title, message and fields, the
  // keyboard; each with its parts, whose actions only the frontmost keep
  // (what `cover` gives), as touches reach only those.
  virtual std::vector<ScreenPart> drawn() const = 0;
};

}  // namespace vl
