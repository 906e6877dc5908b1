/*
 * Finds what changed between two bitmaps by scanning rows from the top and gathering nearby
 * changed rows into bands. A band grows sideways to hold the leftmost and rightmost change of its
 * rows. Both functions fall back to one enclosing rectangle when a list is too long to be worth
 * drawing piece by piece.
 */
#include "app/simulator/FrameDiff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vl::app {

namespace {

// Unchanged rows a band may hold before it splits: fewer, larger pictures decode faster than many slivers.
constexpr int kJoinRows = 8;

// Needs at least one rectangle, since the first seeds the bounds; both callers make sure of it.
PixelRect around(const std::vector<PixelRect>& rects) {
  int x0 = rects[0].x, y0 = rects[0].y, x1 = x0 + rects[0].width, y1 = y0 + rects[0].height;
  for (const PixelRect& r : rects) {
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.width);
    y1 = std::max(y1, r.y + r.height);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

std::vector<PixelRect> changedRects(const unsigned char* before, const unsigned char* after, int width, int height,
                                    int stride, std::size_t maxRects) {
  std::vector<PixelRect> rects;
  int bandTop = -1, bandBottom = -1, bandLeft = width, bandRight = 0;
  // A `bandTop` of -1 means no band is open. Left and right restart at opposite extremes so that
  // the next changed row sets both.
  auto closeBand = [&] {
    if (bandTop >= 0) rects.push_back({bandLeft, bandTop, bandRight - bandLeft, bandBottom - bandTop + 1});
    bandTop = -1;
    bandLeft = width;
    bandRight = 0;
  };
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const std::size_t offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    const unsigned char* a = before + offset;
    const unsigned char* b = after + offset;
    // Besides skipping equal rows, this guarantees a differing pixel, without which the two scans
    // below would run off the row.
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    int left = 0, right = width;
    while (std::memcmp(a + 4 * left, b + 4 * left, 4) == 0) ++left;
    while (std::memcmp(a + 4 * (right - 1), b + 4 * (right - 1), 4) == 0) --right;
    // Changed rows 10 and 18 share a band; 10 and 19 do not.
    if (bandTop >= 0 && y - bandBottom > kJoinRows) closeBand();
    if (bandTop < 0) bandTop = y;
    bandBottom = y;
    bandLeft = std::min(bandLeft, left);
    bandRight = std::max(bandRight, right);
  }
  closeBand();
  if (rects.size() > maxRects) return {around(rects)};
  return rects;
}

std::vector<PixelRect> mergedRects(const std::vector<PixelRect>& rects, int width, int height, std::size_t maxRects) {
  if (rects.empty()) return {};
  // Overlaps count twice, so the sum can pass half the screen sooner than the area really covered.
  double area = 0;
  for (const PixelRect& r : rects) area += double(r.width) * r.height;
  if (rects.size() > maxRects || area > 0.5 * width * height) return {around(rects)};
  return rects;
}

}  // namespace vl::app
