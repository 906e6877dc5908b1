#pragma once
// Draws the screen as the device shows it now: the key window's navigation
// stack (the top page under the status and navigation bars), any screens
// presented over it, then the frontmost dialog over a dimmed screen, with the
// keyboard and its accessory bar when one of the dialog's fields takes typing.
// Pictures are at the device's size and, unless asked for another, its scale.

#include <optional>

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
  // The same at `scale` pixels a point: for a picture shown smaller than the device's own pixels.
  Canvas render(double scale, Application& application = Application::shared()) const;
  // Pictures of what leaves the screen are taken at `scale` pixels a point
  // from now on, to be drawn into screens drawn at it; none: at the device's
  // own, as they are unless told.
  static void takePicturesAt(std::optional<double> scale);

 private:
  void drawWindow(Window& window, PaintContext& context, const Rect& screen) const;
  void drawDialog(const AlertView& dialog, PaintContext& context, const Rect& screen) const;

  Renderer renderer_;
};

}  // namespace vl
