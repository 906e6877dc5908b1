#include "host/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/foundation/Assert.h"

namespace vl {

namespace {
thread_local std::vector<GraphicsContext*> currentContexts;
}

void GraphicsContext::settle() { pending_.settle(); }

void GraphicsContext::setFillColor(const Colour& c) { fill_ = c; }

void GraphicsContext::setRGBFillColor(double red, double green, double blue, double alpha) {
  fill_ = Colour(red, green, blue, alpha);
}

void GraphicsContext::setGrayFillColor(double gray, double alpha) { fill_ = Colour::white(gray, alpha); }

namespace {

// A channel as cairo stores a solid colour: 16 bits rounded, of which the
// compositor keeps the high byte.
std::uint32_t to8(double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5) >> 8; }

// The pixel rectangle a user-space rectangle covers, when it covers whole
// pixels of an unclipped ARGB32 image through a plain scale and offset.
bool wholePixelTarget(cairo_t* cr, const Rect& r, int& x0, int& y0, int& x1, int& y1) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 || cairo_get_group_target(cr) != target ||
      cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
    return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
  auto whole = [](double v, int& out) {
    double rounded = std::round(v);
    if (std::fabs(v - rounded) > 1e-6 || std::fabs(rounded) > 1e9) return false;
    out = static_cast<int>(rounded);
    return true;
  };
  if (!whole(r.minX() * m.xx + m.x0, x0) || !whole(r.maxX() * m.xx + m.x0, x1) ||
      !whole(r.minY() * m.yy + m.y0, y0) || !whole(r.maxY() * m.yy + m.y0, y1))
    return false;
  const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
  bool unclipped = false;
  if (clips->status == CAIRO_STATUS_SUCCESS && clips->num_rectangles == 1) {
    const cairo_rectangle_t& c = clips->rectangles[0];
    double cx0 = c.x * m.xx + m.x0, cy0 = c.y * m.yy + m.y0;
    unclipped = cx0 <= 0 && cy0 <= 0 && cx0 + c.width * m.xx >= w && cy0 + c.height * m.yy >= h;
  }
  cairo_rectangle_list_destroy(clips);
  if (!unclipped) return false;
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
  return true;
}

}  // namespace

// Solid rectangles on whole pixels (the colour map draws hundreds of them)
// are written straight into the bitmap: a plain fill for opaque colours, one
// blend per pixel otherwise. Anything else goes through cairo.
bool GraphicsContext::fillWholePixels(const Rect& r) {
  int x0, y0, x1, y1;
  if (!wholePixelTarget(cairo_, r, x0, y0, x1, y1)) return false;
  if (x0 >= x1 || y0 >= y1) return true;
  cairo_surface_t* target = cairo_get_target(cairo_);
  const std::uint32_t a = to8(fill_.alpha());
  // Premultiplied before rounding, as cairo does.
  const double alpha = std::clamp(fill_.alpha(), 0.0, 1.0);
  const std::uint32_t src =
      a << 24 | to8(fill_.red() * alpha) << 16 | to8(fill_.green() * alpha) << 8 | to8(fill_.blue() * alpha);
  if (!pending_.fill(x0, y0, x1, y1, src)) {
    pending_.settle();
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = y0; y < y1; ++y)
      fillRow(reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride), x0, x1, src);
  }
  cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
  return true;
}

void GraphicsContext::fillRect(const Rect& r) {
  if (fillWholePixels(r)) return;
  settle();
  cairo_rectangle(cairo_, r.x(), r.y(), r.width(), r.height());
  cairo_set_source_rgba(cairo_, fill_.red(), fill_.green(), fill_.blue(), fill_.alpha());
  cairo_fill(cairo_);
}

void GraphicsContext::fillCurrentPath() {
  settle();
  cairo_set_source_rgba(cairo_, fill_.red(), fill_.green(), fill_.blue(), fill_.alpha());
  cairo_fill(cairo_);
}

GraphicsContext* GraphicsContext::current() {
  return currentContexts.empty() ? nullptr : currentContexts.back();
}

void GraphicsContext::push(GraphicsContext* context) { currentContexts.push_back(context); }

void GraphicsContext::pop() {
  VL_ASSERT(!currentContexts.empty(), "a graphics context popped that was never pushed on this thread");
  if (!currentContexts.empty()) currentContexts.pop_back();
}

}  // namespace vl
