#include "host/ui/ImageContext.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "host/ui/Screen.h"

namespace vl {

namespace {
int pixelsFor(double points, double scale) {
  double px = std::ceil(points * scale);
  // cairo refuses anything beyond 32767 pixels a side; so do we.
  return px > 0 && px <= 32767 ? static_cast<int>(px) : 0;
}
}  // namespace

ImageContext::ImageContext(Size size, bool opaque, double scale)
    : scale_(scale > 0 ? scale : Screen::scale()), opaque_(opaque) {
  int w = pixelsFor(size.width, scale_), h = pixelsFor(size.height, scale_);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_ = cairo_create(surface_);
  if (opaque_) {
    cairo_set_source_rgb(cairo_, 0, 0, 0);
    cairo_paint(cairo_);
  }
  cairo_scale(cairo_, scale_, scale_);
  context_ = std::make_unique<GraphicsContext>(cairo_);
  GraphicsContext::push(context_.get());
}

ImageContext::~ImageContext() {
  GraphicsContext::pop();
  context_.reset();
  cairo_destroy(cairo_);
  cairo_surface_destroy(surface_);
}

std::shared_ptr<const Image> ImageContext::image() const {
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface_);
  int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
  if (w <= 0 || h <= 0) return nullptr;
  int stride = cairo_image_surface_get_stride(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y) * w], data + static_cast<std::ptrdiff_t>(y) * stride, w * 4u);
  if (opaque_)
    for (auto& p : pixels) p |= 0xFF000000u;
  return std::make_shared<const Image>(w, h, scale_, std::move(pixels));
}

}  // namespace vl
