/*
 * Keeps an image as 32-bit pixels in rows with no padding between them. Loading decodes a PNG
 * through cairo, brings it to ARGB32 if needed, copies the rows out and takes the scale from the
 * file name.
 */
#include "host/ui/Image.h"

#include <cairo.h>

#include <cstring>

namespace vl {

Image::Image(int pixelWidth, int pixelHeight, double scale, PixelBuffer pixels)
    : width_(pixelWidth), height_(pixelHeight), scale_(scale > 0 ? scale : 1), pixels_(std::move(pixels)) {
  // Makes the buffer fit the dimensions: missing pixels become 0, extra ones are cut off.
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u);
}

std::shared_ptr<const Image> Image::fromFile(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // Cairo returns a surface object even on failure, and it still has to be released.
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_t* argb = surface;
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    // Draw into an ARGB32 surface, so every image has one pixel layout.
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // Cairo requires a flush before the pixels are read directly.
  cairo_surface_flush(argb);
  int w = cairo_image_surface_get_width(argb), h = cairo_image_surface_get_height(argb);
  int stride = cairo_image_surface_get_stride(argb);
  const unsigned char* data = cairo_image_surface_get_data(argb);
  PixelBuffer pixels(static_cast<std::size_t>(w) * h);
  // Copied row by row because cairo's stride may be wider than `w * 4` bytes.
  for (int y = 0; y < h; ++y) std::memcpy(&pixels[static_cast<std::size_t>(y) * w], data + y * stride, w * 4u);
  cairo_surface_destroy(argb);
  double scale = 1;
  if (path.size() > 7 && path.compare(path.size() - 7, 7, "@2x.png") == 0) scale = 2;
  if (path.size() > 7 && path.compare(path.size() - 7, 7, "@3x.png") == 0) scale = 3;
  return std::make_shared<const Image>(w, h, scale, std::move(pixels));
}

}  // namespace vl
