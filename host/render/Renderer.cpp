#include "host/render/Renderer.h"

#include <cmath>
#include <deque>
#include <mutex>

namespace vl {

namespace {

constexpr double kInvisible = 0.001;

// A layer's picture drawn into a canvas of a smaller scale than it was made
// at (the simulator's screen, drawn at the size the page shows it) is shrunk
// once to the pixels it covers and kept while it is shown: shrinking it well
// (cairo's good filter, a convolution below three quarters) in every frame
// of a drag would take most of the frame. At its own scale it is drawn as is.
std::shared_ptr<const Image> shownAt(const std::shared_ptr<const Image>& image, const Rect& bounds,
                                     const PaintContext& context) {
  if (context.scale() >= image->scale()) return image;
  double w = bounds.width(), h = bounds.height();
  cairo_user_to_device_distance(context.cairo(), &w, &h);
  const int width = static_cast<int>(std::lround(std::fabs(w))), height = static_cast<int>(std::lround(std::fabs(h)));
  if (width < 1 || height < 1 || (width * 4 >= image->pixelWidth() * 3 && height * 4 >= image->pixelHeight() * 3))
    return image;
  struct Kept {
    std::weak_ptr<const Image> from;  // holds its control block: no later image is taken for it
    int width, height;
    std::shared_ptr<const Image> shrunk;
  };
  static std::mutex mutex;
  static std::deque<Kept> kept;
  constexpr std::size_t kMostKept = 32;
  std::lock_guard lock(mutex);
  for (const Kept& k : kept)
    if (k.width == width && k.height == height && !k.from.owner_before(image) && !image.owner_before(k.from))
      return k.shrunk;
  const int fromStride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image->pixelWidth());
  if (fromStride != image->pixelWidth() * 4) return image;
  PixelBuffer pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  cairo_surface_t* from = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image->pixels().data())), CAIRO_FORMAT_ARGB32,
      image->pixelWidth(), image->pixelHeight(), fromStride);
  cairo_surface_t* to = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                            CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(to);
  cairo_scale(cr, static_cast<double>(width) / image->pixelWidth(), static_cast<double>(height) / image->pixelHeight());
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(to);
  cairo_surface_destroy(from);
  auto shrunk = std::make_shared<const Image>(width, height, width / image->size().width, std::move(pixels));
  std::erase_if(kept, [](const Kept& k) { return k.from.expired(); });
  kept.push_back({image, width, height, shrunk});
  if (kept.size() > kMostKept) kept.pop_front();
  return shrunk;
}

// Views that draw themselves draw into their layers' contents, at the screen's scale.
void displayTree(View& view) {
  view.displayIfNeeded();
  for (const auto& sub : view.subviews()) displayTree(*sub);
}

}  // namespace

void Renderer::prepare(View& root) {
  root.layoutIfNeeded();
  displayTree(root);
}

// Returns false before anything is saved, so a caller that gets false must not call leave.
bool Renderer::enter(const Rect& frame, const Layer& layer, double alpha, bool clips, PaintContext& context) const {
  if (alpha <= kInvisible) return false;
  const Transform& t = layer.transform();
  // A zero scale would give cairo a matrix it cannot invert, and that error stops all later
  // drawing on the context.
  if (t.sx == 0 || t.sy == 0) return false;
  cairo_t* cr = context.cairo();
  cairo_save(cr);
  if (t.isIdentity()) {
    cairo_translate(cr, frame.x(), frame.y());
  } else {
    // Scales about the centre: a 100 by 40 frame at (10, 20) scaled by 0.5 keeps its centre at
    // (60, 40), so its top left lands at (35, 30).
    double cx = frame.midX(), cy = frame.midY();
    cairo_translate(cr, cx + t.tx, cy + t.ty);
    cairo_scale(cr, t.sx, t.sy);
    cairo_translate(cr, -frame.width() / 2, -frame.height() / 2);
  }
  // The box is painted into a group and blended once, so overlapping children do not show through
  // each other.
  if (alpha < 1) cairo_push_group(cr);
  if (clips) {
    context.addRoundedRect({{0, 0}, frame.size}, layer.cornerRadius());
    cairo_clip(cr);
  }
  return true;
}

void Renderer::leave(double alpha, PaintContext& context) const {
  cairo_t* cr = context.cairo();
  if (alpha < 1) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

void Renderer::drawLayerBody(const Layer& layer, const Rect& bounds, PaintContext& context) const {
  if (layer.backgroundColor()) context.fillRect(bounds, *layer.backgroundColor(), layer.cornerRadius());
  // Corners round the contents only when the layer masks to its bounds, as on the device.
  if (const auto& image = layer.contents()) context.drawImage(*shownAt(image, bounds, context), bounds);
}

void Renderer::drawLayer(const Layer& layer, PaintContext& context) const {
  if (layer.hidden()) return;
  double alpha = layer.opacity();
  if (!enter(layer.frame(), layer, alpha, layer.masksToBounds(), context)) return;
  drawLayerBody(layer, layer.bounds(), context);
  if (const Painters::LayerPaint* paint = painters_.forLayer(layer)) (*paint)(layer, context);
  for (const auto& sub : layer.sublayers()) drawLayer(*sub, context);
  if (layer.borderWidth() > 0 && layer.borderColor())
    context.strokeRect(layer.bounds(), *layer.borderColor(), layer.borderWidth(), layer.cornerRadius());
  leave(alpha, context);
}

void Renderer::drawView(const View& view, PaintContext& context) const { drawShown(view, {}, context); }

void Renderer::drawShown(const View& view, const View::Presentation& shown, PaintContext& context) const {
  const Layer& layer = view.layer();
  if (view.hidden() || layer.hidden()) return;
  double alpha = view.alpha() * layer.opacity() * shown.alpha;
  bool clips = view.clipsToBounds() || layer.masksToBounds();
  if (!enter(view.frame().offsetBy(shown.offset.x, shown.offset.y), layer, alpha, clips, context)) return;
  Rect bounds = view.bounds();
  // The view's background is its layer's: the view's own, when set, wins.
  if (view.backgroundColor()) context.fillRect(bounds, *view.backgroundColor(), layer.cornerRadius());
  drawLayerBody(layer, bounds, context);
  if (const Painters::LayerPaint* paint = painters_.forLayer(layer)) (*paint)(layer, context);
  // A scrolled view's content (what it draws, its sublayers and subviews) moves up with its offset.
  const Point origin = view.boundsOrigin();
  cairo_save(context.cairo());
  cairo_translate(context.cairo(), -origin.x, -origin.y);
  if (const Painters::ViewPaint* paint = painters_.forView(view)) {
    cairo_save(context.cairo());
    (*paint)(view, context);
    cairo_restore(context.cairo());
  }
  for (const auto& sub : layer.sublayers()) drawLayer(*sub, context);
  for (const auto& sub : view.subviews()) drawShown(*sub, view.presentationOf(*sub), context);
  cairo_restore(context.cairo());
  if (layer.borderWidth() > 0 && layer.borderColor())
    context.strokeRect(bounds, *layer.borderColor(), layer.borderWidth(), layer.cornerRadius());
  leave(alpha, context);
}

Canvas Renderer::render(View& view, double scale) const {
  prepare(view);
  Canvas canvas(view.frame().size, scale);
  PaintContext context(canvas.cairo(), scale, *this);
  // Cancels the frame origin that enter adds again, so a view at (30, 50) starts at the canvas's
  // corner.
  cairo_translate(canvas.cairo(), -view.frame().x(), -view.frame().y());
  drawView(view, context);
  return canvas;
}

}  // namespace vl
