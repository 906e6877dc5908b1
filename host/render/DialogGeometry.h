#pragma once
// Where the screen shows the frontmost dialog's parts, in points, so a pointer
// on the picture can reach them: its buttons, and the bar above the keyboard.

#include <optional>
#include <vector>

#include "host/ui/AlertView.h"
#include "host/ui/Geometry.h"

namespace vl {

class View;

class DialogGeometry {
 public:
  struct ButtonFrame {
    long index;
    Rect frame;
  };

  explicit DialogGeometry(const AlertView& dialog);

  const std::vector<ButtonFrame>& buttons() const { return buttons_; }
  // The button drawn under `p`, if any.
  std::optional<long> buttonAt(Point p) const;
  // The view drawn above the keyboard while a field takes typing, and where.
  View* accessory() const { return accessory_; }
  Rect accessoryFrame() const { return accessoryFrame_; }

 private:
  std::vector<ButtonFrame> buttons_;
  View* accessory_ = nullptr;
  Rect accessoryFrame_;
};

}  // namespace vl
