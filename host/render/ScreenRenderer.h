#pragma once
// Draws the screen as the device shows it now: the key window's navigation
// stack (the top page under the status and navigation bars), any screens
// presented over it, then the frontmost dialog over a dimmed screen, with the
// keyboard and its accessory bar when one of the dialog's fields takes typing.
// Pictures are at the device's scale and size.

#include "host/render/Canvas.h"
#include "host/render/Painters.h"
#include "host/render/Renderer.h"
#include "host/ui/Application.h"

namespace vl {

class ScreenRenderer {
 public:
  explicit ScreenRenderer(const Painters& painters = Painters::standard()) : renderer_(painters) {}

  // Where pages' views begin: below the status and navigation bars.
  static double contentTop();

  // The current device's screen, from the application's key window and dialogs.
  Canvas render(Application& application = Application::shared()) const;

 private:
  void drawWindow(Window& window, PaintContext& context, const Rect& screen) const;
  void drawDialog(const AlertView& dialog, PaintContext& context, const Rect& screen) const;

  Renderer renderer_;
};

}  // namespace vl
