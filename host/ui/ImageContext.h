#pragma once
// An off-screen bitmap to draw into: a size in points, opaque or not, and a
// scale (0 means the main screen's), so the bitmap is size x scale pixels.
// While it is open it is its thread's current graphics context.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/ui/GraphicsContext.h"
#include "host/ui/Image.h"

namespace vl {

class ImageContext {
 public:
  ImageContext(Size size, bool opaque, double scale);
  // Closes the context; contexts on one thread close in reverse order of opening.
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  GraphicsContext& context() { return *context_; }
  double scale() const { return scale_; }
  // What has been drawn so far; none when the bitmap has no pixels.
  std::shared_ptr<const Image> image() const;
  // The same, handing over the bitmap without a copy; the context is empty afterwards.
  std::shared_ptr<const Image> takeImage();

 private:
  cairo_surface_t* surface_;
  cairo_t* cairo_;
  std::unique_ptr<GraphicsContext> context_;
  PixelBuffer pixels_;
  int width_ = 0, height_ = 0;
  double scale_;
  bool opaque_;
};

}  // namespace vl
