#pragma once
// Writes a small opaque PNG of the given size, so a test can tell pictures apart by size.

#include <cairo.h>

#include <string>

namespace vl::test {

inline bool writePng(const std::string& realPath, int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.2, 0.6, 0.8);
  cairo_paint(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(s, realPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace vl::test
