#pragma once
// The lock screen and the music app's now-playing screen as the settings make
// them, with a track playing: drawn with cairo onto a canvas of the device's
// screen. What each setting does is written in docs/PREVIEW.md.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/preview/Palette.h"
#include "app/preview/PreviewSettings.h"
#include "host/render/Canvas.h"
#include "host/render/PaintContext.h"
#include "host/ui/Geometry.h"
#include "host/ui/Image.h"

namespace vl::app {

// Where the parts of a preview lie, in points of the screen.
struct PreviewLayout {
  Rect artwork;  // the artwork's square (before any mask)
  Rect title;    // the title's line
  Rect details;  // artist, album, times and controls below it
  bool themed = true;
};

// The theme's mask for a device kind ("iPhone", "iPhone6+", "iPad"), as the
// root page finds themes: THEME/KIND/Mask@3x.png, and for "iPhone6+" also
// THEME/iPhone/Mask@3x.png. None when the theme has no mask; a mask that is
// there but cannot be read is named in `problem`.
std::shared_ptr<const Image> themeMask(const std::string& theme, const std::string& kind,
                                       std::string* problem = nullptr);
// The current device's kind, as the root page tells it.
std::string currentDeviceKind();

class PreviewRenderer {
 public:
  struct Inputs {
    PreviewSettings settings;
    std::shared_ptr<const Image> artwork;
    std::shared_ptr<const Image> lockMask, musicMask;  // none: no mask
  };

  explicit PreviewRenderer(Inputs inputs);

  static PreviewLayout layout(PreviewScreen screen, const ScreenSettings& s, Size size);
  // The artwork alone at `side` points: rounded, masked; clear where it is cut away.
  static Canvas artworkLayer(const Image& artwork, double side, double scale, bool rounded, const Image* mask);

  // The text colours the screen uses: the custom ones, or the artwork's.
  Palette colours(PreviewScreen screen) const;
  const Palette& artworkPalette() const { return palette_; }

  Canvas render(PreviewScreen screen, Size size, double scale) const;

 private:
  void drawBackground(const PaintContext& paint, PreviewScreen screen, const ScreenSettings& s, Size size,
                      const PreviewLayout& at) const;
  void drawArtwork(cairo_t* cr, PreviewScreen screen, const ScreenSettings& s, const PreviewLayout& at,
                   double scale) const;

  Inputs inputs_;
  Palette palette_;
};

}  // namespace vl::app
