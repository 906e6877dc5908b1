/*
 * Keeps a rectangle, a set of corners and a radius pair, and turns them into a cairo path only
 * when filled. The path runs clockwise from the top left, with an arc at each rounded corner and a
 * plain point at each square one.
 */
#include "host/ui/BezierPath.h"

#include <algorithm>
#include <numbers>

namespace vl {

BezierPath BezierPath::roundedRect(const Rect& rect, unsigned corners, Size radii) {
  BezierPath p;
  p.rect_ = rect;
  p.corners_ = corners;
  // A 100 by 20 rectangle with radii 30 by 30 gets 30 by 10. The inner max keeps the upper limit
  // from falling below zero, which clamp does not allow.
  p.radii_ = {std::clamp(radii.width, 0.0, std::max(0.0, rect.width() / 2)),
              std::clamp(radii.height, 0.0, std::max(0.0, rect.height() / 2))};
  return p;
}

void BezierPath::fill() const {
  if (GraphicsContext* c = GraphicsContext::current()) fill(*c);
}

void BezierPath::fill(GraphicsContext& context) const {
  if (rect_.isEmpty()) return;
  cairo_t* cr = context.cairo();
  const double x = rect_.x(), y = rect_.y(), w = rect_.width(), h = rect_.height();
  const double rx = radii_.width, ry = radii_.height;
  const double pi = std::numbers::pi;
  // A corner is an elliptical quarter: a unit arc, scaled.
  auto corner = [&](double cx, double cy, double from) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + pi / 2);
    // Restores the unscaled matrix but keeps the arc, since cairo's path is not part of the saved
    // state.
    cairo_restore(cr);
  };
  cairo_new_path(cr);
  // A zero radius must skip the arc, because scaling by zero puts the cairo context in an error
  // state. Each later arc is joined by a straight line from the current point, which draws the
  // sides.
  if ((corners_ & RectCornerTopLeft) && rx > 0 && ry > 0)
    corner(x + rx, y + ry, pi);
  else
    cairo_move_to(cr, x, y);
  if ((corners_ & RectCornerTopRight) && rx > 0 && ry > 0)
    corner(x + w - rx, y + ry, -pi / 2);
  else
    cairo_line_to(cr, x + w, y);
  if ((corners_ & RectCornerBottomRight) && rx > 0 && ry > 0)
    corner(x + w - rx, y + h - ry, 0);
  else
    cairo_line_to(cr, x + w, y + h);
  if ((corners_ & RectCornerBottomLeft) && rx > 0 && ry > 0)
    corner(x + rx, y + h - ry, pi / 2);
  else
    cairo_line_to(cr, x, y + h);
  cairo_close_path(cr);
  context.fillCurrentPath();
}

}  // namespace vl
