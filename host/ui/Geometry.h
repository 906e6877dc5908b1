/*
 * Values are held as doubles and compared exactly, with no tolerance. A rectangle stores only its
 * origin and size and works out its edges and middle from them on each call. Insets move the
 * origin right and down, so y grows downwards. Nothing here clamps or normalises a size, so a
 * negative width or height is kept as it is.
 */
#pragma once
// Small value types for layout, in points.

#include <ostream>

namespace vl {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;
  Rect() = default;
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  Rect(Point o, Size s) : origin(o), size(s) {}
  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  // The right and bottom edges are outside: from x 0 with width 10, 0 is in and 10 is not.
  // Rectangles side by side therefore never both claim a point, and an empty one contains none.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  // No area: a width or height of zero or less.
  bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }
  // Shrunk by dx on the left and right, dy at the top and bottom (grown when negative).
  Rect insetBy(double dx, double dy) const {
    // Insetting a width of 100 by 60 gives -20, which `isEmpty` reports as empty.
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
  Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
  bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// Each edge moves by its own amount: {0, 0, 320, 568} with a top of 64 becomes {0, 64, 320, 504}.
inline Rect insetRect(const Rect& r, const EdgeInsets& e) {
  return {r.x() + e.left, r.y() + e.top, r.width() - e.left - e.right, r.height() - e.top - e.bottom};
}

// GoogleTest finds these overloads by argument type and prints the values in failure messages.
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << "}";
}
inline void PrintTo(const EdgeInsets& e, std::ostream* os) {
  *os << "{t " << e.top << ", l " << e.left << ", b " << e.bottom << ", r " << e.right << "}";
}

}  // namespace vl
