#pragma once
// Writes a small opaque PNG of the given size, so a test can tell pictures apart by size.

#include <cairo.h>

#include <string>

namespace vl::test {

// Draws the picture and hands its surface to `use`.
template <class F>
auto withOpaqueSurface(int width, int height, F use) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.2, 0.6, 0.8);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto result = use(s);
  cairo_surface_destroy(s);
  return result;
}

inline bool writePng(const std::string& realPath, int width, int height) {
  return withOpaqueSurface(width, height, [&](cairo_surface_t* s) {
    return cairo_surface_write_to_png(s, realPath.c_str()) == CAIRO_STATUS_SUCCESS;
  });
}

// The same picture's PNG bytes, as a file's would be.
inline std::string pngBytes(int width, int height) {
  return withOpaqueSurface(width, height, [](cairo_surface_t* s) {
    std::string bytes;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    return bytes;
  });
}

}  // namespace vl::test
