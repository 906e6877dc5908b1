// The simulator's pictures: the PNG files it writes read back as the pixels
// drawn, and the parts it sends are where the pictures differ.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/simulator/FastPng.h"
#include "app/simulator/FrameDiff.h"

namespace vl::app {
namespace {

struct Bitmap {
  int width, height, stride;
  std::vector<unsigned char> bytes;
  Bitmap(int w, int h) : width(w), height(h), stride(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w)),
                         bytes(static_cast<std::size_t>(stride) * h, 0) {}
  std::uint32_t& at(int x, int y) { return *reinterpret_cast<std::uint32_t*>(&bytes[y * stride + 4 * x]); }
};

// What cairo reads back from a PNG file, in its own premultiplied ARGB32.
Bitmap decoded(const std::string& png) {
  struct Reader {
    const std::string& data;
    std::size_t at = 0;
  } reader{png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->data.size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, r->data.data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  Bitmap b(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < b.height && data; ++y)
    std::memcpy(&b.bytes[y * b.stride], data + y * cairo_image_surface_get_stride(s), 4 * b.width);
  cairo_surface_destroy(s);
  return b;
}

TEST(FastPng, ReadsBackAsThePixelsDrawnWholeOrInPart) {
  Bitmap opaque(37, 23), translucent(37, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      const std::uint32_t r = (x * 7) & 0xff, g = (y * 11) & 0xff, b = (x * y) & 0xff;
      opaque.at(x, y) = 0xff000000u | r << 16 | g << 8 | b;
      const std::uint32_t a = (x * 13 + y) & 0xff;  // premultiplied: no channel above alpha
      translucent.at(x, y) = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
    }
  struct Case {
    const char* name;
    Bitmap* source;
    int x, y, width, height;
    int tolerance;  // undoing alpha and doing it again may move a channel by one
  } cases[] = {
      {"opaque, whole", &opaque, 0, 0, 37, 23, 0},
      {"opaque, a part off the edges", &opaque, 5, 3, 20, 11, 0},
      {"translucent, whole", &translucent, 0, 0, 37, 23, 1},
      {"one pixel", &opaque, 36, 22, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap& s = *c.source;
    const std::string png = encodeFastPng(&s.bytes[c.y * s.stride + 4 * c.x], c.width, c.height, s.stride);
    Bitmap back = decoded(png);
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    int worst = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        for (int shift = 0; shift < 32; shift += 8) {
          const int want = (s.at(c.x + x, c.y + y) >> shift) & 0xff, got = (back.at(x, y) >> shift) & 0xff;
          worst = std::max(worst, std::abs(want - got));
        }
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST(FrameDiff, PartsCoverWhatChangedAndLittleElse) {
  struct Change {
    int x, y;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::vector<PixelRect> want;
  } cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{7, 9}}, {{7, 9, 1, 1}}},
      {"a run of rows, as wide as its changes", {{3, 10}, {30, 12}, {12, 11}}, {{3, 10, 28, 3}}},
      {"rows a few apart join", {{5, 20}, {5, 26}}, {{5, 20, 1, 7}}},
      {"rows far apart stay apart", {{5, 20}, {40, 60}}, {{5, 20, 1, 1}, {40, 60, 1, 1}}},
      {"the last pixel of the last row", {{63, 79}}, {{63, 79, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap before(64, 80), after(64, 80);
    for (const Change& ch : c.changes) after.at(ch.x, ch.y) = 0xff123456;
    const auto got = changedRects(before.bytes.data(), after.bytes.data(), 64, 80, before.stride);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.want[i].x);
      EXPECT_EQ(got[i].y, c.want[i].y);
      EXPECT_EQ(got[i].width, c.want[i].width);
      EXPECT_EQ(got[i].height, c.want[i].height);
    }
  }
  // Past the bound on parts: one rectangle round them all.
  Bitmap before(64, 80), after(64, 80);
  for (int y = 0; y < 80; y += 10) after.at(y % 64, y) = 0xffffffff;
  const auto bounded = changedRects(before.bytes.data(), after.bytes.data(), 64, 80, before.stride, 4);
  ASSERT_EQ(bounded.size(), 1u);
  EXPECT_EQ(bounded[0].y, 0);
  EXPECT_EQ(bounded[0].height, 71);
}

}  // namespace
}  // namespace vl::app
