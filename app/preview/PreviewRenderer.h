#pragma once
// The lock screen and the music app's now-playing screen as the settings make
// them, with a track playing: drawn with cairo onto a canvas of the device's
// screen. What each setting does is written in docs/PREVIEW.md.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/preview/Mipmap.h"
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

// The themes' masks, each read once (what `themeMask` gives and the problem
// it named) until the themes may have changed: for a preview drawn again and
// again.
class ThemeMasks {
 public:
  std::shared_ptr<const Image> of(const std::string& theme, const std::string& kind, std::string* problem);
  void forget() { read_.clear(); }

 private:
  struct Read {
    std::shared_ptr<const Image> mask;
    std::string problem;
  };
  std::map<std::pair<std::string, std::string>, Read> read_;  // by theme and kind
};

class PreviewRenderer {
 public:
  struct Inputs {
    PreviewSettings settings;
    std::shared_ptr<const Image> artwork;
    std::shared_ptr<const Image> lockMask, musicMask;  // none: no mask
  };

  explicit PreviewRenderer(Inputs inputs);
  // New inputs; what is made of a picture (its levels, the artwork's
  // colours) is kept for the pictures that are the same.
  void update(Inputs inputs);

  static PreviewLayout layout(PreviewScreen screen, const ScreenSettings& s, Size size);
  // The artwork alone at `side` points: rounded, masked; clear where it is cut away.
  static Canvas artworkLayer(const Mipmap& artwork, double side, double scale, bool rounded, const Mipmap* mask);

  // The text colours the screen uses: the custom ones, or the artwork's.
  Palette colours(PreviewScreen screen) const;
  const Palette& artworkPalette() const { return palette_; }

  Canvas render(PreviewScreen screen, Size size, double scale) const;

 private:
  void drawBackground(const PaintContext& paint, PreviewScreen screen, const ScreenSettings& s, Size size,
                      const PreviewLayout& at) const;
  void drawArtwork(cairo_t* cr, PreviewScreen screen, const ScreenSettings& s, const PreviewLayout& at,
                   double scale) const;

  PreviewSettings settings_;
  std::optional<Mipmap> artwork_, lockMask_, musicMask_;
  // Backgrounds of the last size drawn (and the artwork, blurred), kept: a renderer draws on one thread.
  mutable std::optional<Canvas> wallpaper_, blurred_;
  Palette palette_;
};

}  // namespace vl::app
