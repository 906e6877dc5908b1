#include "host/render/Renderer.h"

namespace vl {

namespace {

constexpr double kInvisible = 0.001;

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

bool Renderer::enter(const Rect& frame, const Layer& layer, double alpha, bool clips, PaintContext& context) const {
  if (alpha <= kInvisible) return false;
  const Transform& t = layer.transform();
  if (t.sx == 0 || t.sy == 0) return false;
  cairo_t* cr = context.cairo();
  cairo_save(cr);
  if (t.isIdentity()) {
    cairo_translate(cr, frame.x(), frame.y());
  } else {
    double cx = frame.midX(), cy = frame.midY();
    cairo_translate(cr, cx + t.tx, cy + t.ty);
    cairo_scale(cr, t.sx, t.sy);
    cairo_translate(cr, -frame.width() / 2, -frame.height() / 2);
  }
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
  if (const auto& image = layer.contents()) context.drawImage(*image, bounds);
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
  cairo_translate(canvas.cairo(), -view.frame().x(), -view.frame().y());
  drawView(view, context);
  return canvas;
}

}  // namespace vl
