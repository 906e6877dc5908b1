/*
 * Halves a picture again and again when a Mipmap is constructed, and later picks one of the
 * results by size. All averaging happens in the constructor, so a lookup only walks finished
 * levels, kept from largest to smallest.
 */
#include "app/preview/Mipmap.h"

#include "host/foundation/Assert.h"

namespace vl::app {

namespace {

constexpr int kSmallestSide = 8;

// Each channel of premultiplied pixels averaged, rounded to nearest; an odd last row or column is dropped.
std::shared_ptr<const Image> halved(const Image& image) {
  const int w = image.pixelWidth() / 2, h = image.pixelHeight() / 2, from = image.pixelWidth();
  PixelBuffer out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const std::uint32_t* src = image.pixels().data();
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* a = src + static_cast<std::size_t>(2 * y) * from;
    const std::uint32_t* b = a + from;
    std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
      std::uint32_t pixel = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        // Starting at 2, half the divisor, rounds to nearest: 1, 1, 2, 2 give 8 / 4 = 2. The
        // largest, 1022 / 4, is 255 and stays in its byte.
        std::uint32_t sum = 2;
        for (std::uint32_t q : p) sum += (q >> shift) & 0xff;
        pixel |= (sum / 4) << shift;
      }
      row[x] = pixel;
    }
  }
  return std::make_shared<const Image>(w, h, image.scale() / 2, std::move(out));
}

}  // namespace

Mipmap::Mipmap(std::shared_ptr<const Image> image) {
  VL_ASSERT(image, "a mipmap of no picture");
  levels_.push_back(std::move(image));
  // A 600-pixel square gives 600, 300, 150, 75, 37, 18 and 9; 4 would be too small.
  while (levels_.back()->pixelWidth() / 2 >= kSmallestSide && levels_.back()->pixelHeight() / 2 >= kSmallestSide)
    levels_.push_back(halved(*levels_.back()));
}

const Image& Mipmap::atLeast(double width, double height) const {
  const Image* best = levels_.front().get();
  for (const auto& level : levels_) {
    // Levels only shrink, so the first one short in either direction ends the search.
    if (level->pixelWidth() < width || level->pixelHeight() < height) break;
    best = level.get();
  }
  return *best;
}

}  // namespace vl::app
