#pragma once
// Where drawing goes: fills of rectangles and paths in a colour, in points
// (the context maps points to the bitmap's pixels). Wraps a cairo context
// that the owner of the bitmap (an ImageContext) keeps.

#include <cairo.h>

#include <cstdint>

#include "host/ui/Colour.h"
#include "host/ui/Geometry.h"
#include "host/ui/PendingRows.h"

namespace vl {

class GraphicsContext {
 public:
  explicit GraphicsContext(cairo_t* cairo) : cairo_(cairo) {}
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  void setFillColor(const Colour& c);
  void setRGBFillColor(double red, double green, double blue, double alpha);
  void setGrayFillColor(double gray, double alpha);
  const Colour& fillColor() const { return fill_; }

  // Composites the fill colour over what is there.
  void fillRect(const Rect& r);
  // Fills the current cairo path (see BezierPath) and clears it.
  void fillCurrentPath();

  // For drawing through cairo directly: the bitmap is settled first.
  cairo_t* cairo() {
    settle();
    return cairo_;
  }

  // The bitmap behind the context (`width` x `height`, rows next to each
  // other) starts as `value` everywhere, written only as drawing needs it
  // (see PendingRows).
  void startAs(std::uint32_t* pixels, int width, int height, std::uint32_t value) {
    pending_.start(pixels, width, height, value);
  }
  // Writes the starting pixels that drawing has not.
  void settle();

  // The context drawing goes to on this thread: the innermost open image
  // context, or none.
  static GraphicsContext* current();
  static void push(GraphicsContext* context);
  static void pop();

 private:
  bool fillWholePixels(const Rect& r);

  cairo_t* cairo_;
  Colour fill_ = Colour::black();
  PendingRows pending_;
};

}  // namespace vl
