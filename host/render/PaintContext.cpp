/*
 * Draws basic shapes, shadows and images through one shared cairo context. Each shape adds a path,
 * sets the colour and then fills or strokes, which also clears the path for the next one. The
 * colour and line width stay set in the context afterwards, so a caller drawing with cairo
 * directly must set its own. Images are wrapped as temporary surfaces over their own pixels, and
 * everything that refers to them is released before the call returns.
 */
#include "host/render/PaintContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vl {

namespace {

// A cairo surface over the image's pixels (cairo only reads them here).
cairo_surface_t* surfaceOf(const Image& image) {
  // Cairo must agree that rows are packed at four bytes a pixel, as the image stores them. If it
  // wants another stride, or rejects the width, null is returned and the image isn't drawn.
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.pixelWidth());
  if (stride != image.pixelWidth() * 4) return nullptr;
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels().data()));
  return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight(),
                                             stride);
}

// Sets the source (or mask) pattern so the image fills `into`.
cairo_pattern_t* patternFor(cairo_surface_t* surface, const Image& image, const Rect& into) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t m;
  // A pattern's matrix maps from drawing coordinates to image pixels, the reverse of placing the
  // image. For 40 pixels shown in a rectangle from 10 to 30 the scale is 2, so 10 maps to 0 and 30
  // to 40. It divides by the size of `into`, which callers check first.
  cairo_matrix_init_scale(&m, image.pixelWidth() / into.width(), image.pixelHeight() / into.height());
  cairo_matrix_translate(&m, -into.x(), -into.y());
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  // Repeats the edge pixels outwards, so that smoothing at the border doesn't mix in transparency.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  return pattern;
}

}  // namespace

void PaintContext::setColour(const Colour& c) const {
  cairo_set_source_rgba(cairo_, c.red(), c.green(), c.blue(), c.alpha());
}

void PaintContext::addRoundedRect(const Rect& r, double radius) const {
  // A radius over half the shorter side is cut to it: 100 by 20 with radius 50 gets 10, a pill.
  // Sizes must not be negative, as the clamp needs its upper bound at or above 0.
  radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    cairo_rectangle(cairo_, r.x(), r.y(), r.width(), r.height());
    return;
  }
  constexpr double pi = std::numbers::pi;
  // Keeps cairo from joining an earlier point to the first arc. The arcs then run from the top
  // right corner round by the bottom, and cairo adds the straight sides between them.
  cairo_new_sub_path(cairo_);
  cairo_arc(cairo_, r.maxX() - radius, r.minY() + radius, radius, -pi / 2, 0);
  cairo_arc(cairo_, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
  cairo_arc(cairo_, r.minX() + radius, r.maxY() - radius, radius, pi / 2, pi);
  cairo_arc(cairo_, r.minX() + radius, r.minY() + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(cairo_);
}

void PaintContext::fillRect(const Rect& r, const Colour& c, double radius) const {
  if (r.width() <= 0 || r.height() <= 0 || c.alpha() <= 0) return;
  addRoundedRect(r, radius);
  setColour(c);
  cairo_fill(cairo_);
}

void PaintContext::strokeRect(const Rect& r, const Colour& c, double width, double radius) const {
  if (width <= 0 || c.alpha() <= 0) return;
  // Cairo centres a stroke on its path, so the path moves in by half the width. A 2-point line on
  // a rectangle from 0 to 100 runs along 1 and 99 and covers 0 to 2 and 98 to 100. The radius
  // shrinks equally, so the outer corner keeps the one asked for.
  double h = width / 2;
  Rect inner(r.x() + h, r.y() + h, r.width() - width, r.height() - width);
  if (inner.width() < 0 || inner.height() < 0) return;
  addRoundedRect(inner, std::max(0.0, radius - h));
  setColour(c);
  cairo_set_line_width(cairo_, width);
  cairo_stroke(cairo_);
}

void PaintContext::fillCircle(Point centre, double radius, const Colour& c) const {
  cairo_new_sub_path(cairo_);
  cairo_arc(cairo_, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
  setColour(c);
  cairo_fill(cairo_);
}

void PaintContext::line(Point from, Point to, const Colour& c, double width) const {
  cairo_move_to(cairo_, from.x, from.y);
  cairo_line_to(cairo_, to.x, to.y);
  setColour(c);
  cairo_set_line_width(cairo_, width);
  cairo_stroke(cairo_);
}

void PaintContext::softShadow(const Rect& r, double radius, double offsetY, double blur, double alpha) const {
  // Rings growing outwards, each fainter: close enough to a blurred shadow.
  constexpr int kSteps = 6;
  for (int i = kSteps; i >= 1; --i) {
    // With a blur of 6 the layers reach 6, 5, 4, 3, 2 and 1 points out, so they pile up towards
    // the middle. An alpha of 0.3 gives 0.05 a layer and about 0.26 where all six overlap.
    double grow = blur * i / kSteps;
    Rect s(r.x() - grow, r.y() - grow + offsetY, r.width() + 2 * grow, r.height() + 2 * grow);
    fillRect(s, Colour::white(0, alpha / kSteps), radius + grow);
  }
}

void PaintContext::drawImage(const Image& image, const Rect& into) const {
  if (into.width() <= 0 || into.height() <= 0 || image.pixelWidth() == 0 || image.pixelHeight() == 0) return;
  cairo_surface_t* surface = surfaceOf(image);
  if (!surface) return;
  cairo_pattern_t* pattern = patternFor(surface, image, into);
  // Restoring drops the context's hold on the pattern, which would otherwise go on pointing at the
  // image's pixels after this call.
  cairo_save(cairo_);
  cairo_set_source(cairo_, pattern);
  cairo_rectangle(cairo_, into.x(), into.y(), into.width(), into.height());
  cairo_fill(cairo_);
  cairo_restore(cairo_);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

void PaintContext::drawTemplateImage(const Image& image, const Rect& into, const Colour& c) const {
  if (into.width() <= 0 || into.height() <= 0 || image.pixelWidth() == 0 || image.pixelHeight() == 0) return;
  cairo_surface_t* surface = surfaceOf(image);
  if (!surface) return;
  cairo_pattern_t* pattern = patternFor(surface, image, into);
  cairo_save(cairo_);
  setColour(c);
  cairo_rectangle(cairo_, into.x(), into.y(), into.width(), into.height());
  // The mask repeats its edge pixels without end, so without this clip the colour would spill
  // outside `into`.
  cairo_clip(cairo_);
  cairo_mask(cairo_, pattern);
  cairo_restore(cairo_);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

}  // namespace vl
