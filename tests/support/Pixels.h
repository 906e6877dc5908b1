#pragma once
// Looking at pictures by their pixels: colours close enough to each other,
// and how much of a region has a colour.

#include <cmath>
#include <functional>

#include "host/render/Canvas.h"
#include "host/ui/Colour.h"
#include "host/ui/Image.h"

namespace vl::test {

// Each device profile's whole screen, in pixels.
struct ScreenPixels {
  const char* device;
  int width, height;
};
inline constexpr ScreenPixels kScreenPixels[] = {{"iphone", 640, 1136}, {"iphone6plus", 1242, 2208}, {"ipad", 1536, 2048}};

// Within `tolerance` on each channel (0 to 1), alpha included.
inline bool near(const Colour& a, const Colour& b, double tolerance = 0.02) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// A pixel of an image, not premultiplied.
inline Colour pixelOf(const Image& image, int x, int y) {
  std::uint32_t argb = image.pixel(x, y);
  double a = (argb >> 24) / 255.0;
  if (a == 0) return Colour::clear();
  auto channel = [&](int shift) { return std::min(1.0, ((argb >> shift) & 0xff) / 255.0 / a); };
  return {channel(16), channel(8), channel(0), a};
}

// Pixels under the region (in points) for which `test` holds.
inline int countPixels(const Canvas& canvas, const Rect& points, const std::function<bool(const Colour&)>& test) {
  int n = 0;
  double s = canvas.scale();
  for (int y = static_cast<int>(points.minY() * s); y < static_cast<int>(points.maxY() * s); ++y)
    for (int x = static_cast<int>(points.minX() * s); x < static_cast<int>(points.maxX() * s); ++x)
      if (test(canvas.pixel(x, y))) ++n;
  return n;
}

inline int countNear(const Canvas& canvas, const Rect& points, const Colour& colour, double tolerance = 0.02) {
  return countPixels(canvas, points, [&](const Colour& c) { return near(c, colour, tolerance); });
}

// Dark enough to be ink on a light background.
inline bool isInk(const Colour& c) { return c.alpha() > 0.5 && c.red() + c.green() + c.blue() < 1.2; }

}  // namespace vl::test
