#pragma once
// What a painter draws with: the cairo context (in the painted view's own
// coordinates, in points), the text painter, shape helpers, and the renderer,
// for painters that draw a tree of their own (an accessory, a composer's view).

#include <cairo.h>

#include "host/render/TextPainter.h"
#include "host/ui/Colour.h"
#include "host/ui/Geometry.h"
#include "host/ui/Image.h"

namespace vl {

class Renderer;

class PaintContext {
 public:
  PaintContext(cairo_t* cairo, double scale, const Renderer& renderer)
      : cairo_(cairo), scale_(scale), text_(cairo), renderer_(renderer) {}
  PaintContext(const PaintContext&) = delete;
  PaintContext& operator=(const PaintContext&) = delete;

  cairo_t* cairo() const { return cairo_; }
  // Pixels a point.
  double scale() const { return scale_; }
  // One pixel, in points: the platform's thinnest line.
  double hairline() const { return 1 / scale_; }
  TextPainter& text() { return text_; }
  const Renderer& renderer() const { return renderer_; }

  void setColour(const Colour& c) const;
  // Adds a rectangle with rounded corners to the path (square when radius is 0).
  void addRoundedRect(const Rect& r, double radius) const;
  void fillRect(const Rect& r, const Colour& c, double radius = 0) const;
  // A line of `width` inside the rectangle's edge.
  void strokeRect(const Rect& r, const Colour& c, double width, double radius = 0) const;
  void fillCircle(Point centre, double radius, const Colour& c) const;
  void line(Point from, Point to, const Colour& c, double width) const;
  // A soft shadow under a circle or rounded rectangle, as controls' thumbs have.
  void softShadow(const Rect& r, double radius, double offsetY, double blur, double alpha) const;
  // The image scaled into `into`.
  void drawImage(const Image& image, const Rect& into) const;
  // The image's shape (its alpha) filled with one colour, as bars draw their icons.
  void drawTemplateImage(const Image& image, const Rect& into, const Colour& c) const;

 private:
  cairo_t* cairo_;
  double scale_;
  TextPainter text_;
  const Renderer& renderer_;
};

}  // namespace vl
