#include "app/preview/PreviewRenderer.h"

#include <algorithm>
#include <cmath>

#include "app/device/DeviceRoot.h"
#include "app/preview/Artwork.h"
#include "host/foundation/FileSystem.h"
#include "host/render/PaintContext.h"
#include "host/render/Renderer.h"
#include "host/ui/Device.h"
#include "host/ui/Screen.h"

namespace vl::app {

namespace {

// The track the previews play.
constexpr const char* kTitle = "Slow Morning Light";
constexpr const char* kArtist = "The Quiet Hours";
constexpr const char* kAlbum = "Harbour Songs";
constexpr const char* kElapsed = "1:12";
constexpr const char* kRemaining = "-2:47";
constexpr double kProgress = 0.3;

constexpr double kSmallLockArtwork = 180;
constexpr double kCornerShare = 0.08;  // of the artwork's side, when rounded

// A source surface over an image's pixels, which it only reads.
cairo_surface_t* surfaceOf(const Image& image) {
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels().data()));
  return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight(),
                                             image.pixelWidth() * 4);
}

// A surface of w x h pixels placed at `origin` and scaled by sx, sy, cut to
// `box`. Edge pixels take the picture's own edge, not a blend with nothing.
void paintSurface(cairo_t* cr, cairo_surface_t* surface, const Rect& box, Point origin, double sx, double sy,
                  cairo_filter_t filter) {
  cairo_save(cr);
  cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
  cairo_clip(cr);
  cairo_translate(cr, origin.x, origin.y);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), filter);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The picture over the whole of `box`, cut to it, keeping its proportions;
// `scale` is the target's pixels a point. Drawn from the level of the picture
// no smaller than it is drawn, so a bilinear pass smooths it.
void paintFilling(cairo_t* cr, const Mipmap& picture, const Rect& box, double scale) {
  const Image& full = *picture.full();
  const double k = std::max(box.width() / full.pixelWidth(), box.height() / full.pixelHeight());
  const Image& image = picture.atLeast(full.pixelWidth() * k * scale, full.pixelHeight() * k * scale);
  const double levelK = k * full.pixelWidth() / image.pixelWidth();
  cairo_surface_t* surface = surfaceOf(image);
  paintSurface(cr, surface, box,
               {box.midX() - image.pixelWidth() * levelK / 2, box.midY() - image.pixelHeight() * levelK / 2}, levelK,
               levelK, CAIRO_FILTER_BILINEAR);
  cairo_surface_destroy(surface);
}

// A blur that costs nothing to speak of: the picture drawn small, then
// stretched back smoothly.
void paintBlurred(cairo_t* cr, const Mipmap& picture, const Rect& box) {
  constexpr int kSmall = 12;
  cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSmall, kSmall);
  cairo_t* sc = cairo_create(small);
  paintFilling(sc, picture, Rect(0, 0, kSmall, kSmall), 1);
  cairo_destroy(sc);
  paintSurface(cr, small, box, box.origin, box.width() / kSmall, box.height() / kSmall, CAIRO_FILTER_BILINEAR);
  cairo_surface_destroy(small);
}

// A canvas of the target's size and scale laid over it, pixel for pixel.
void paintCopy(cairo_t* cr, const Canvas& picture) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, cairo_get_target(picture.cairo()), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void wallpaper(cairo_t* cr, Size size) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, size.width * 0.3, size.height);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.20, 0.27, 0.38);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.05, 0.06, 0.11);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

void shade(cairo_t* cr, const Rect& box, double alpha) {
  cairo_set_source_rgba(cr, 0, 0, 0, alpha);
  cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
  cairo_fill(cr);
}

void triangle(cairo_t* cr, double x, double y, double w, double h, bool right) {
  cairo_move_to(cr, right ? x : x + w, y);
  cairo_line_to(cr, right ? x + w : x, y + h / 2);
  cairo_line_to(cr, right ? x : x + w, y + h);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Previous, pause and next, centred on `centre`.
void controls(const PaintContext& paint, Point centre, const Colour& colour) {
  cairo_t* cr = paint.cairo();
  paint.setColour(colour);
  for (double side : {-1.0, 1.0}) {
    const double x = centre.x + side * 70;
    triangle(cr, x - 12, centre.y - 8, 12, 16, side > 0);
    triangle(cr, x, centre.y - 8, 12, 16, side > 0);
  }
  cairo_rectangle(cr, centre.x - 9, centre.y - 11, 6, 22);
  cairo_rectangle(cr, centre.x + 3, centre.y - 11, 6, 22);
  cairo_fill(cr);
}

bool usableThemeName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::shared_ptr<const Image> themeMask(const std::string& theme, const std::string& kind, std::string* problem) {
  if (!usableThemeName(theme)) return nullptr;
  const std::string folder = std::string(DeviceRoot::kThemesFolder) + "/" + theme + "/";
  std::vector<std::string> candidates{folder + kind + "/Mask@3x.png"};
  if (kind == "iPhone6+") candidates.push_back(folder + "iPhone/Mask@3x.png");
  for (const std::string& path : candidates) {
    if (!FileSystem::exists(path)) continue;
    auto mask = Artwork::fromFile(FileSystem::real(path), "a mask");
    if (mask.ok()) return *mask;
    if (problem) *problem = "theme " + theme + ": " + mask.reason();
    return nullptr;
  }
  return nullptr;
}

std::shared_ptr<const Image> ThemeMasks::of(const std::string& theme, const std::string& kind,
                                            std::string* problem) {
  auto [at, fresh] = read_.try_emplace({theme, kind});
  if (fresh) at->second.mask = themeMask(theme, kind, &at->second.problem);
  if (problem && !at->second.problem.empty()) *problem = at->second.problem;
  return at->second.mask;
}

std::string currentDeviceKind() {
  if (Device::userInterfaceIdiom() == UserInterfaceIdiom::Pad) return "iPad";
  const Rect screen = Screen::bounds();
  return std::min(screen.width(), screen.height()) == 414 ? "iPhone6+" : "iPhone";
}

PreviewRenderer::PreviewRenderer(Inputs inputs) { update(std::move(inputs)); }

void PreviewRenderer::update(Inputs inputs) {
  if (!inputs.artwork) inputs.artwork = Artwork::sample(Artwork::kDefaultName);
  if (!artwork_ || artwork_->full() != inputs.artwork) {
    artwork_.emplace(inputs.artwork);
    palette_ = Palette::of(*inputs.artwork);
    blurred_.reset();
  }
  const auto prepare = [](std::optional<Mipmap>& kept, const std::shared_ptr<const Image>& mask) {
    if (!mask)
      kept.reset();
    else if (!kept || kept->full() != mask)
      kept.emplace(mask);
  };
  prepare(lockMask_, inputs.lockMask);
  prepare(musicMask_, inputs.musicMask);
  settings_ = std::move(inputs.settings);
}

PreviewLayout PreviewRenderer::layout(PreviewScreen screen, const ScreenSettings& s, Size size) {
  PreviewLayout at;
  at.themed = s.enabled;
  const bool wide = size.width > size.height;
  const bool lock = screen == PreviewScreen::Lock;
  // The side the screen gives the artwork by default, and where that square sits.
  double side;
  if (!s.enabled)
    side = lock ? kSmallLockArtwork : std::min(size.width, 320.0);
  else if (lock)
    side = s.largeArtwork ? 280 : kSmallLockArtwork;
  else
    side = s.largeArtwork ? std::min(size.width, s.artworkSize) : std::min(size.width, s.artworkSize) * 0.6;
  const double top = lock ? (wide ? 126 : 150) : 64 + 12;
  const double room = wide ? size.height - top - 16 : size.height - top - 170;
  side = std::min(side, std::max(60.0, room));
  const double centreX = wide ? size.width / 4 : size.width / 2;
  Rect square(centreX - side / 2, top, side, side);
  // The text stays where the artwork's default square leaves it; custom
  // offsets and size move the artwork alone.
  const double textX = wide ? size.width / 2 + 16 : 16;
  const double textWidth = wide ? size.width / 2 - 32 : size.width - 32;
  const double textTop = wide ? top + 8 : square.maxY() + 16;
  at.title = Rect(textX, textTop, textWidth, 26);
  at.details = Rect(textX, textTop + 28, textWidth, 120);
  if (s.enabled && s.customOffsets) {
    // No larger than the screen's longer side: a bigger square only shows more off the screen.
    const double custom = std::clamp(s.artworkSize, 1.0, std::max(size.width, size.height));
    square = Rect(centreX - custom / 2 + s.offsetX, top + s.offsetY, custom, custom);
  }
  at.artwork = square;
  return at;
}

Canvas PreviewRenderer::artworkLayer(const Mipmap& artwork, double side, double scale, bool rounded,
                                     const Mipmap* mask) {
  Canvas layer(Size{side, side}, scale);
  cairo_t* cr = layer.cairo();
  const Renderer renderer;
  const PaintContext paint(cr, scale, renderer);
  cairo_save(cr);
  if (rounded) {
    paint.addRoundedRect(Rect(0, 0, side, side), side * kCornerShare);
    cairo_clip(cr);
  }
  if (mask) {
    // The mask's alpha cuts the artwork, the mask stretched over its square.
    cairo_push_group(cr);
    paintFilling(cr, artwork, Rect(0, 0, side, side), scale);
    cairo_pattern_t* drawn = cairo_pop_group(cr);
    const Image& level = mask->atLeast(side * scale, side * scale);
    cairo_surface_t* m = surfaceOf(level);
    cairo_pattern_t* cut = cairo_pattern_create_for_surface(m);
    cairo_pattern_set_filter(cut, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, drawn);
    cairo_scale(cr, side / level.pixelWidth(), side / level.pixelHeight());
    cairo_mask(cr, cut);
    cairo_pattern_destroy(cut);
    cairo_surface_destroy(m);
    cairo_pattern_destroy(drawn);
  } else {
    paintFilling(cr, artwork, Rect(0, 0, side, side), scale);
  }
  cairo_restore(cr);
  return layer;
}

Palette PreviewRenderer::colours(PreviewScreen screen) const {
  const ScreenSettings& s = settings_.of(screen);
  if (!s.enabled) {
    if (screen == PreviewScreen::Lock) return {Colour::black(), Colour::white(1), Colour::white(0.85)};
    return {Colour::white(1), Colour::black(), Colour{1, 45 / 255.0, 85 / 255.0, 1}};
  }
  Palette p{palette_.background, s.primary, s.secondary};
  if (s.colourFromArtwork) p = palette_;
  return p;
}

void PreviewRenderer::drawBackground(const PaintContext& paint, PreviewScreen screen, const ScreenSettings& s, Size size,
                                     const PreviewLayout& at) const {
  cairo_t* cr = paint.cairo();
  const Rect whole(0, 0, size.width, size.height);
  const Mipmap& art = *artwork_;
  const bool lock = screen == PreviewScreen::Lock;
  if (s.enabled && s.artworkAsBackground) {
    // Modes past those a screen offers read as its last one.
    const int mode = std::clamp(s.backgroundMode, 0, lock ? 3 : 2);
    switch (mode) {
      case 0:
        // Stretching the small picture over the screen is most of a redraw: drawn once a size and artwork.
        if (!blurred_ || blurred_->size() != size || blurred_->scale() != paint.scale()) {
          blurred_.emplace(size, paint.scale());
          paintBlurred(blurred_->cairo(), art, whole);
        }
        paintCopy(cr, *blurred_);
        shade(cr, whole, 0.2);
        break;
      case 1:
        paintFilling(cr, art, whole, paint.scale());
        shade(cr, whole, 0.5);
        break;
      case 2: paintFilling(cr, art, whole, paint.scale()); break;
      default:
        paint.setColour(palette_.background);
        cairo_paint(cr);
        break;
    }
    return;
  }
  if (!lock) {
    // The music app's own background: white as the system has it, a dark
    // grey when themed so that light text reads.
    paint.setColour(s.enabled ? Colour(0.11, 0.11, 0.12, 1) : Colour::white(1));
    cairo_paint(cr);
    return;
  }
  // The gradient costs more than the rest of a preview put together, and depends on the size alone: drawn once.
  if (!wallpaper_ || wallpaper_->size() != size || wallpaper_->scale() != paint.scale()) {
    wallpaper_.emplace(size, paint.scale());
    wallpaper(wallpaper_->cairo(), size);
  }
  paintCopy(cr, *wallpaper_);
  if (s.enabled && s.noBlur) return;
  // Behind the player the system blurs the wallpaper; ours is a smooth
  // gradient, on which a blur would not show, so the band is darkened alone.
  const Rect panel(0, std::min(at.artwork.minY(), at.title.minY()) - 12, size.width,
                   std::max(at.artwork.maxY(), at.details.maxY()) - std::min(at.artwork.minY(), at.title.minY()) + 24);
  shade(cr, panel, 0.3);
}

void PreviewRenderer::drawArtwork(cairo_t* cr, PreviewScreen screen, const ScreenSettings& s,
                                  const PreviewLayout& at, double scale) const {
  const Rect& r = at.artwork;
  if (r.isEmpty()) return;
  const bool rounded = s.enabled && s.roundedArtwork;
  const std::optional<Mipmap>& m = screen == PreviewScreen::Lock ? lockMask_ : musicMask_;
  const Mipmap* mask = s.enabled && m ? &*m : nullptr;
  Canvas layer = artworkLayer(*artwork_, r.width(), scale, rounded, mask);
  auto image = layer.image();
  cairo_surface_t* surface = surfaceOf(*image);
  // In the canvas's own pixels, from a whole pixel: at a scale that is no
  // whole number a copy placed between pixels would be filtered, each pass
  // many times the cost of a plain one.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  const double x = std::round(r.x() * scale), y = std::round(r.y() * scale);
  if (s.enabled && screen == PreviewScreen::Lock && s.shadow) {
    // A soft shadow of the artwork's own shape (rounded, masked): faint black
    // copies of it, 2 to 6 points below and spread 1 to 3 points sideways.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
    for (int i = 1; i <= 3; ++i)
      for (int side : {-1, 1})
        cairo_mask_surface(cr, surface, x + std::round(side * i * scale), y + std::round((2 + 2 * i) * scale));
  }
  cairo_set_source_surface(cr, surface, x, y);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
}

Canvas PreviewRenderer::render(PreviewScreen screen, Size size, double scale) const {
  Canvas canvas(size, scale);
  cairo_t* cr = canvas.cairo();
  const ScreenSettings& s = settings_.of(screen);
  const PreviewLayout at = layout(screen, s, size);
  const Palette text = colours(screen);
  const bool lock = screen == PreviewScreen::Lock;
  const Renderer renderer;
  PaintContext paint(cr, scale, renderer);
  drawBackground(paint, screen, s, size, at);
  TextPainter& painter = paint.text();

  if (lock) {
    painter.setFont(Font::systemFontOfSize(64));
    painter.drawLine("9:41", Rect(0, 24, size.width, 70), TextAlignment::Center, Colour::white(1));
    painter.setFont(Font::systemFontOfSize(17));
    painter.drawLine("Monday 4 January", Rect(0, 92, size.width, 22), TextAlignment::Center, Colour::white(1));
    if (!(s.enabled && s.hideGrabbers)) {
      paint.setColour(Colour::white(1, 0.6));
      paint.addRoundedRect(Rect(size.width / 2 - 18, 6, 36, 5), 2.5);
      paint.addRoundedRect(Rect(size.width / 2 - 18, size.height - 12, 36, 5), 2.5);
      paint.addRoundedRect(Rect(size.width - 34, size.height - 34, 22, 16), 3);
      cairo_fill(cr);
    }
  } else {
    painter.setFont(Font::systemFontOfSize(12));
    painter.drawLine("9:41", Rect(0, 0, size.width, 20), TextAlignment::Center, text.primary);
    painter.setFont(Font::boldSystemFontOfSize(17));
    painter.drawLine("Now Playing", Rect(0, 20, size.width, 44), TextAlignment::Center, text.primary);
    paint.setColour(text.secondary);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, 20, 34);
    cairo_line_to(cr, 13, 42);
    cairo_line_to(cr, 20, 50);
    cairo_stroke(cr);
  }

  drawArtwork(cr, screen, s, at, scale);

  painter.setFont(Font::boldSystemFontOfSize(20));
  painter.drawLine(kTitle, at.title, TextAlignment::Center, text.primary);
  painter.setFont(Font::systemFontOfSize(16));
  const Rect& d = at.details;
  painter.drawLine(std::string(kArtist) + " \xE2\x80\x94 " + kAlbum, Rect(d.x(), d.y(), d.width(), 20),
                   TextAlignment::Center, text.secondary);
  // The progress: elapsed in the primary colour, the rest in the secondary.
  const double barY = d.y() + 34;
  paint.setColour(text.secondary.withAlpha(0.5));
  cairo_rectangle(cr, d.x() + 40, barY, d.width() - 80, 2);
  cairo_fill(cr);
  paint.setColour(text.primary);
  cairo_rectangle(cr, d.x() + 40, barY, (d.width() - 80) * kProgress, 2);
  cairo_fill(cr);
  painter.setFont(Font::systemFontOfSize(12));
  painter.drawLine(kElapsed, Rect(d.x(), barY - 8, 36, 18), TextAlignment::Left, text.secondary);
  painter.drawLine(kRemaining, Rect(d.maxX() - 36, barY - 8, 36, 18), TextAlignment::Right, text.secondary);

  const Point centre{d.midX(), barY + 40};
  if (lock && s.enabled && s.artworkAsBackground && s.backgroundMode <= 1 && !s.controlBlending) {
    // Controls kept apart from the artwork: on a plate of their own.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    paint.addRoundedRect(Rect(centre.x - 110, centre.y - 22, 220, 44), 12);
    cairo_fill(cr);
    controls(paint, centre, text.secondary);
  } else if (lock && s.enabled && s.artworkAsBackground && s.backgroundMode <= 1) {
    // Blended: the controls let the artwork show through.
    controls(paint, centre, text.secondary.withAlpha(0.6));
  } else {
    controls(paint, centre, text.secondary);
  }

  if (!lock && !(s.enabled && s.hideVolume)) {
    const double y = std::min(size.height - 30, centre.y + 44);
    paint.setColour(text.secondary.withAlpha(0.5));
    cairo_rectangle(cr, d.x() + 30, y, d.width() - 60, 2);
    cairo_fill(cr);
    paint.setColour(text.secondary);
    cairo_rectangle(cr, d.x() + 30, y, (d.width() - 60) * 0.6, 2);
    cairo_fill(cr);
    paint.setColour(Colour::white(1));
    cairo_arc(cr, d.x() + 30 + (d.width() - 60) * 0.6, y + 1, 8, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  return canvas;
}

}  // namespace vl::app
