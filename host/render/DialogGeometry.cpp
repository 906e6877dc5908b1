#include "host/render/DialogGeometry.h"

#include "host/render/Appearance.h"
#include "host/render/Canvas.h"
#include "host/render/Renderer.h"
#include "host/render/StandardPainters.h"
#include "host/ui/Screen.h"

namespace vl {

DialogGeometry::DialogGeometry(const AlertView& dialog) {
  Rect screen = Screen::bounds();
  Rect area = screen;
  for (std::size_t i = 0; dialog.textFieldAtIndex(i); ++i)
    if (dialog.textFieldAtIndex(i)->isFirstResponder()) typing_ = dialog.textFieldAtIndex(i);
  if (typing_) {
    double keysTop = screen.height() - painters::keyboardHeight();
    keyboard_ = Rect(0, keysTop, screen.width(), painters::keyboardHeight());
    area = {0, 0, screen.width(), keysTop};
    if (View* accessory = typing_->inputAccessoryView()) {
      Renderer::prepare(*accessory);
      double h = accessory->frame().height();
      accessory_ = accessory;
      accessoryFrame_ = {0, keysTop - h, accessory->frame().width(), h};
      area.size.height -= h;
    }
    // The status bar stays clear of the dialog.
    area.origin.y = appearance::statusBarHeight();
    area.size.height -= appearance::statusBarHeight();
  }
  area_ = area;
  Canvas scratch({1, 1}, 1);
  Renderer renderer;
  PaintContext context(scratch.cairo(), 1, renderer);
  painters::AlertFrames frames = painters::alertFrames(dialog, context.text(), area);
  for (auto& [index, frame] : frames.buttons) buttons_.push_back({index, frame});
  box_ = frames.box;
  title_ = frames.title;
  message_ = frames.message;
  fields_ = std::move(frames.fields);
}

// Gives the alert's own index for the button, not its place in the list, and nothing for a point
// outside all of them.
std::optional<long> DialogGeometry::buttonAt(Point p) const {
  for (const ButtonFrame& b : buttons_)
    if (b.frame.contains(p)) return b.index;
  return std::nullopt;
}

}  // namespace vl
