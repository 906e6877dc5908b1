#pragma once
// A closed outline to fill: so far, rectangles with chosen corners rounded.

#include <vector>

#include "host/ui/GraphicsContext.h"

namespace vl {

enum RectCorner : unsigned {
  RectCornerTopLeft = 1,
  RectCornerTopRight = 2,
  RectCornerBottomLeft = 4,
  RectCornerBottomRight = 8,
  RectCornerAllCorners = 15,
};

class BezierPath {
 public:
  // The rectangle with the `corners` rounded at `radii` (each no more than
  // half the rectangle's side).
  static BezierPath roundedRect(const Rect& rect, unsigned corners, Size radii);

  void closePath() { closed_ = true; }
  bool isClosed() const { return closed_; }
  const Rect& bounds() const { return rect_; }

  // Fills with the context's fill colour; without a context, the current one.
  void fill(GraphicsContext& context) const;
  void fill() const;

 private:
  Rect rect_;
  unsigned corners_ = 0;
  Size radii_;
  bool closed_ = false;
};

}  // namespace vl
