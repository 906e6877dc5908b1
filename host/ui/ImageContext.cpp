#include "host/ui/ImageContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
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
  width_ = pixelsFor(size.width, scale_);
  height_ = pixelsFor(size.height, scale_);
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  // Our own buffer (ARGB32 rows are exactly 4 bytes a pixel), so the image can take it without a copy.
  pixels_ = PixelBuffer(static_cast<std::size_t>(width_) * height_);
  surface_ = width_ ? cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.data()),
                                                          CAIRO_FORMAT_ARGB32, width_, height_, width_ * 4)
                    : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  cairo_ = cairo_create(surface_);
  cairo_scale(cairo_, scale_, scale_);
  context_ = std::make_unique<GraphicsContext>(cairo_);
  // Transparent, or opaque black: written when drawing first needs it.
  if (width_) context_->startAs(pixels_.data(), width_, height_, opaque_ ? 0xFF000000u : 0u);
  GraphicsContext::push(context_.get());
}

ImageContext::~ImageContext() {
  GraphicsContext::pop();
  context_.reset();
  cairo_destroy(cairo_);
  cairo_surface_destroy(surface_);
}

std::shared_ptr<const Image> ImageContext::image() const {
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS || pixels_.empty()) return nullptr;
  context_->settle();
  cairo_surface_flush(surface_);
  PixelBuffer pixels = pixels_;
  // Drawing over an opaque start keeps pixels opaque, except through operators that clear.
  if (opaque_)
    for (auto& p : pixels) p |= 0xFF000000u;
  return std::make_shared<const Image>(width_, height_, scale_, std::move(pixels));
}

std::shared_ptr<const Image> ImageContext::takeImage() {
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS || pixels_.empty()) return nullptr;
  context_->settle();
  cairo_surface_flush(surface_);
  if (opaque_)
    for (auto& p : pixels_) p |= 0xFF000000u;
  // The surface still points at the buffer: give it a new, empty target first.
  GraphicsContext::pop();
  context_.reset();
  cairo_destroy(cairo_);
  cairo_surface_destroy(surface_);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  cairo_ = cairo_create(surface_);
  context_ = std::make_unique<GraphicsContext>(cairo_);
  GraphicsContext::push(context_.get());
  return std::make_shared<const Image>(width_, height_, scale_, std::exchange(pixels_, {}));
}

}  // namespace vl
