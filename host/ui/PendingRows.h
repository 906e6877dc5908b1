#pragma once
// The rows of a bitmap that drawing has not reached yet, held as one template
// row instead of being written. A fill that spans every pending row changes
// the template; fills that reach the rows from the top, band by band and left
// to right within a band, write them once from it; anything else has them
// written out first. A large image painted column by column and then band by
// band, or cleared and then tiled, is so written once instead of each time.

#include <cstdint>
#include <vector>

namespace vl {

// Premultiplied `src` over `dst`, two channels at a time in one word,
// rounded as cairo's compositor rounds.
inline std::uint32_t compositeOver(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t keep = 255 - (src >> 24);
  std::uint32_t rb = (dst & 0x00ff00ffu) * keep + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  std::uint32_t ag = ((dst >> 8) & 0x00ff00ffu) * keep + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
  return src + (rb | ag);
}

// `src` over pixels [x0, x1) of a row: a plain fill when opaque; runs of one
// colour (tiles, bands) blend once a run.
void fillRow(std::uint32_t* row, int x0, int x1, std::uint32_t src);

class PendingRows {
 public:
  // Every row of the `width` x `height` bitmap (rows next to each other) is pending as `value`.
  void start(std::uint32_t* pixels, int width, int height, std::uint32_t value);
  bool active() const { return pixels_ != nullptr; }
  // `src` over the pixel rectangle [x0, x1) x [y0, y1), inside the bitmap,
  // without writing pending rows out; false (nothing done) when it cannot.
  bool fill(int x0, int y0, int x1, int y1, std::uint32_t src);
  // Writes every pending pixel; nothing is pending afterwards.
  void settle();

 private:
  std::uint32_t* row(int y) const { return pixels_ + static_cast<std::ptrdiff_t>(y) * width_; }
  std::uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> template_, scratch_;
  int top_ = 0;                     // rows above are written
  int bandBottom_ = 0, bandX_ = 0;  // rows [top_, bandBottom_) are written left of bandX_
};

}  // namespace vl
