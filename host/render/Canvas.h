#pragma once
// A bitmap to draw a screen or a view into: `size` points at `scale` pixels a
// point, transparent to begin with. Drawing is in points; pixels are read back
// for tests and written out as PNG.

#include <cairo.h>

#include <memory>
#include <string>

#include "host/foundation/Result.h"
#include "host/ui/Colour.h"
#include "host/ui/Geometry.h"
#include "host/ui/Image.h"

namespace vl {

class Canvas {
 public:
  Canvas(Size size, double scale);
  ~Canvas();
  Canvas(Canvas&& other) noexcept;
  Canvas& operator=(Canvas&& other) noexcept;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Scaled so that one unit is one point.
  cairo_t* cairo() const { return cairo_; }
  Size size() const { return size_; }
  double scale() const { return scale_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }

  // A pixel's colour, not premultiplied; clear outside the bitmap.
  Colour pixel(int x, int y) const;
  // The pixel under a point.
  Colour colourAt(Point p) const;

  // A copy of the pixels, at this canvas's scale.
  std::shared_ptr<const Image> image() const;

  // Writes a PNG through a temporary file beside it, so a failed write leaves
  // no half picture. A failure names the path and the reason.
  Status writePng(const std::string& path) const;

 private:
  void release();

  Size size_;
  double scale_;
  int pixelWidth_, pixelHeight_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cairo_ = nullptr;
};

}  // namespace vl
