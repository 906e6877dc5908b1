/*
 * Checks pk_imageWithSize by drawing through it and reading single pixels back. The tests that
 * look at pixels set the screen scale on the fixture first, make an image, then compare it with
 * fixed values or with a plain cairo surface given the same fills. Drawing is in points but pixels
 * are read in device units, so expected positions are multiplied by the scale.
 */
#include "values/ImageRenderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"

namespace vl {
namespace {

// In this unnamed namespace the name hides the callback type vl::ImageRenderer; the tests pass
// lambdas and so never have to name that type.
class ImageRenderer : public testing::Test {
 protected:
  // Changes only the scale in a copy of the current profile. Call it before making the image, as
  // pk_imageWithSize takes no scale.
  void useScale(double scale) {
    DeviceProfile p = Device::current();
    p.scale = scale;
    host_.setDevice(p);
  }

 private:
  HostEnvironment host_{{}};
};

TEST_F(ImageRenderer, DrawsOnceAtTheScreensScale) {
  for (double scale : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(scale);
    useScale(scale);
    int calls = 0;
    Rect given;
    auto image = pk_imageWithSize({10, 5}, [&](GraphicsContext& c, Rect r) {
      ++calls;
      given = r;
      c.setRGBFillColor(1, 0, 0, 1);
      c.fillRect({0, 0, 5, 5});  // the left half, in points
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(given, Rect(0, 0, 10, 5));
    EXPECT_EQ(image->scale(), scale);
    EXPECT_EQ(image->pixelWidth(), static_cast<int>(10 * scale));
    EXPECT_EQ(image->pixelHeight(), static_cast<int>(5 * scale));
    EXPECT_EQ(image->size(), (Size{10, 5}));
    // At scale 3 the 5-point fill covers pixel columns 0 to 14 of 30, so 14 must be red and 15
    // untouched.
    const int lastLeft = static_cast<int>(5 * scale) - 1;
    EXPECT_EQ(image->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image->pixel(lastLeft, image->pixelHeight() - 1), 0xFFFF0000u);
    EXPECT_EQ(image->pixel(lastLeft + 1, 0), 0u) << "not opaque: undrawn pixels stay clear";
  }
}

TEST_F(ImageRenderer, OpaqueImagesHaveNoClearPixels) {
  useScale(1);
  auto image = pk_imageWithSize({2, 1}, true, [](GraphicsContext& c, Rect) {
    c.setGrayFillColor(1, 1);
    c.fillRect({0, 0, 1, 1});
  });
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixel(0, 0), 0xFFFFFFFFu);
  // No fill reaches this pixel: an opaque image starts out black, not clear.
  EXPECT_EQ(image->pixel(1, 0), 0xFF000000u);
}

// Fills are written straight into the bitmap and its start is written only
// where fills leave it showing: whatever the order, the pixels must be
// cairo's own for the same drawing on a cleared surface.
TEST_F(ImageRenderer, PixelsAreThoseOfPlainCairoWhateverCoversTheStart) {
  useScale(2);
  struct Fill {
    Rect rect;
    double gray, alpha;
  };
  // At scale 2 the edge at 2.25 points falls at pixel 4.5, so both fills of that case half cover
  // the same pixel column.
  const std::vector<std::pair<const char*, std::vector<Fill>>> cases = {
      {"columns from the left, then bands", {{{0, 0, 4, 6}, 0.2, 1}, {{4, 0, 4, 6}, 0.7, 1}, {{0, 0, 8, 3}, 1, 0.4}}},
      {"columns with a gap", {{{0, 0, 3, 6}, 0.2, 1}, {{5, 0, 3, 6}, 0.7, 1}}},
      {"rows from the top, then a tile", {{{0, 0, 8, 2}, 0.5, 1}, {{0, 2, 8, 4}, 0.9, 1}, {{1, 1, 2, 2}, 0, 1}}},
      {"a translucent fill first", {{{0, 0, 8, 6}, 1, 0.5}, {{0, 0, 4, 6}, 0, 1}}},
      {"a column not from the top", {{{0, 1, 4, 5}, 0.3, 1}, {{0, 0, 8, 6}, 1, 0.25}}},
      {"half-pixel edges", {{{0, 0, 2.25, 6}, 0.3, 1}, {{2.25, 0, 5.75, 6}, 0.6, 1}}},
      {"cleared, then tiles in bands", {{{0, 0, 8, 6}, 1, 1}, {{0, 0, 4, 3}, 0, 1}, {{4, 0, 4, 3}, 0.2, 0.5},
                                         {{0, 3, 4, 3}, 0.4, 1}, {{4, 3, 4, 3}, 0, 1}}},
      {"tiles out of order", {{{4, 0, 4, 3}, 0, 1}, {{0, 0, 4, 3}, 0.5, 1}, {{0, 3, 8, 3}, 1, 0.3}}},
      {"a band, then a column down from the top", {{{0, 0, 8, 2}, 0.5, 1}, {{2, 0, 2, 6}, 1, 0.5}}},
      {"half a band, then a column", {{{0, 0, 3, 2}, 0.5, 1}, {{4, 0, 2, 6}, 0.1, 1}, {{3, 0, 5, 2}, 0.9, 1}}},
      {"nothing", {}},
  };
  // Where fills leave gaps the start shows through, clear in one mode and black in the other, so
  // each case runs in both.
  for (bool opaque : {false, true})
    for (const auto& [name, fills] : cases) {
      SCOPED_TRACE(std::string(name) + (opaque ? ", opaque" : ""));
      const auto& steps = fills;  // a binding of its own: not every compiler lets a lambda capture a structured one
      auto image = pk_imageWithSize({8, 6}, opaque, [&](GraphicsContext& c, Rect) {
        for (const Fill& f : steps) {
          c.setGrayFillColor(f.gray, f.alpha);
          c.fillRect(f.rect);
        }
      });
      ASSERT_TRUE(image);
      cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 12);
      cairo_t* cr = cairo_create(plain);
      // Has to come before the fills, since translucent ones blend with what lies beneath.
      if (opaque) cairo_paint(cr);  // opaque black
      cairo_scale(cr, 2, 2);
      for (const Fill& f : fills) {
        cairo_set_source_rgba(cr, f.gray, f.gray, f.gray, f.alpha);
        cairo_rectangle(cr, f.rect.x(), f.rect.y(), f.rect.width(), f.rect.height());
        cairo_fill(cr);
      }
      // Cairo may still hold pending drawing, so it is flushed before its memory is read directly.
      cairo_surface_flush(plain);
      const unsigned char* data = cairo_image_surface_get_data(plain);
      const int stride = cairo_image_surface_get_stride(plain);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
          // The stride counts bytes, so the row is found before the cast to 32-bit pixels, whose
          // colour is premultiplied by alpha.
          std::uint32_t want = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
          if (opaque) want |= 0xFF000000u;
          ASSERT_EQ(image->pixel(x, y), want) << "at " << x << ", " << y;
        }
      cairo_destroy(cr);
      cairo_surface_destroy(plain);
    }
}

TEST_F(ImageRenderer, AnEmptySizeGivesNoImage) {
  int calls = 0;
  // The callback still runs once although no image comes out, so its side effects happen for an
  // empty size too.
  EXPECT_EQ(pk_imageWithSize({0, 10}, [&](GraphicsContext&, Rect) { ++calls; }), nullptr);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vl
