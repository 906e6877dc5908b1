#pragma once
// Where the screen shows the frontmost dialog's parts, in points: the keyboard
// and the bar above it while a field takes typing, the room the dialog is
// centred in, and its buttons. The screen is drawn from it, and a pointer on
// the picture finds the parts by it.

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
  // The keyboard, while a field takes typing.
  const TextField* typingField() const { return typing_; }
  std::optional<Rect> keyboardFrame() const { return keyboard_; }
  // Where the dialog's box is drawn, its title and message if it has them, and its fields.
  Rect box() const { return box_; }
  std::optional<Rect> titleFrame() const { return title_; }
  std::optional<Rect> messageFrame() const { return message_; }
  const std::vector<Rect>& fieldFrames() const { return fields_; }
  // What the dialog is centred in: the screen, or the part of it above the keyboard and its bar.
  Rect dialogArea() const { return area_; }

 private:
  std::vector<ButtonFrame> buttons_;
  View* accessory_ = nullptr;
  Rect accessoryFrame_;
  const TextField* typing_ = nullptr;
  std::optional<Rect> keyboard_;
  Rect area_, box_;
  std::optional<Rect> title_, message_;
  std::vector<Rect> fields_;
};

}  // namespace vl
