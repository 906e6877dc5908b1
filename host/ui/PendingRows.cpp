/*
 * Delays writing a bitmap's rows by keeping their common content in a template row. `start` makes
 * all rows pending, `fill` absorbs or writes what it can, and `settle` copies out the rest. When
 * `fill` returns false, nothing has changed.
 */
#include "host/ui/PendingRows.h"

#include <algorithm>
#include <cstring>

namespace vl {

void fillRow(std::uint32_t* row, int x0, int x1, std::uint32_t src) {
  const std::uint32_t a = src >> 24;
  if (a == 255) {
    std::fill(row + x0, row + x1, src);
    return;
  }
  if (a == 0) return;
  std::uint32_t last = 0, blended = 0;
  bool known = false;
  for (int x = x0; x < x1; ++x) {
    const std::uint32_t d = row[x];
    // `known` is needed because 0 is also a valid pixel, so `last` alone cannot show that the
    // cache is empty.
    if (!known || d != last) last = d, blended = compositeOver(src, d), known = true;
    row[x] = blended;
  }
}

void PendingRows::start(std::uint32_t* pixels, int width, int height, std::uint32_t value) {
  pixels_ = width > 0 && height > 0 ? pixels : nullptr;
  width_ = width, height_ = height;
  template_.assign(static_cast<std::size_t>(std::max(width, 0)), value);
  top_ = bandBottom_ = bandX_ = 0;
}

bool PendingRows::fill(int x0, int y0, int x1, int y1, std::uint32_t src) {
  if (!pixels_) return false;
  // A half-written band rules this out: its written columns no longer follow the template.
  if (bandX_ == 0 && y0 <= top_ && y1 == height_) {
    // Down to the bottom: the written rows take it, the pending ones through the template.
    for (int y = y0; y < top_; ++y) fillRow(row(y), x0, x1, src);
    fillRow(template_.data(), x0, x1, src);
    return true;
  }
  // With width 100, fills of rows 0 to 10 at x 0-40, 40-80 and 80-100 each continue the band; the
  // last moves `top_` to 10.
  const bool nextInBand = bandX_ == 0 ? x0 == 0 : x0 == bandX_ && y1 == bandBottom_;
  if (y0 != top_ || !nextInBand) return false;
  scratch_.assign(template_.begin() + x0, template_.begin() + x1);
  fillRow(scratch_.data(), 0, x1 - x0, src);
  const std::size_t bytes = scratch_.size() * sizeof(std::uint32_t);
  for (int y = y0; y < y1; ++y) std::memcpy(row(y) + x0, scratch_.data(), bytes);
  bandBottom_ = y1, bandX_ = x1;
  if (bandX_ == width_) top_ = bandBottom_, bandX_ = 0;
  if (top_ == height_) pixels_ = nullptr;
  return true;
}

void PendingRows::settle() {
  if (!pixels_) return;
  for (int y = top_; y < height_; ++y) {
    // Rows of an unfinished band keep their pixels left of `bandX_`.
    const int from = y < bandBottom_ ? bandX_ : 0;
    std::memcpy(row(y) + from, template_.data() + from, static_cast<std::size_t>(width_ - from) * sizeof(std::uint32_t));
  }
  pixels_ = nullptr;
}

}  // namespace vl
