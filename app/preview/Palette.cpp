#include "app/preview/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace vl::app {

namespace {

// Colours are counted in boxes of 16 levels a channel (4,096 boxes): near
// shades fall together, and one pass over the pixels is all the work.
constexpr int kBits = 4;
constexpr int kBoxes = 1 << (3 * kBits);

struct Box {
  std::uint32_t count = 0;
  std::uint64_t r = 0, g = 0, b = 0;
  Colour mean() const {
    return {r / (255.0 * count), g / (255.0 * count), b / (255.0 * count), 1};
  }
};

double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

Colour mix(const Colour& a, const Colour& b, double t) {
  return {a.red() + (b.red() - a.red()) * t, a.green() + (b.green() - a.green()) * t,
          a.blue() + (b.blue() - a.blue()) * t, 1};
}

double distance(const Colour& a, const Colour& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// White or black, whichever reads better: one of them always reaches 4.58:1.
Colour plainText(const Colour& background) {
  return contrast(background, Colour::white(1)) >= contrast(background, Colour::black()) ? Colour::white(1)
                                                                                         : Colour::black();
}

}  // namespace

double luminance(const Colour& c) {
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const Colour& a, const Colour& b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Palette Palette::of(const Image& artwork) {
  std::vector<Box> boxes(kBoxes);
  for (std::uint32_t p : artwork.pixels()) {
    const std::uint32_t a = p >> 24;
    if (a < 128) continue;
    // Premultiplied: divide the alpha out again.
    std::uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    if (a != 255) r = r * 255 / a, g = g * 255 / a, b = b * 255 / a;
    Box& box = boxes[(r >> (8 - kBits)) << (2 * kBits) | (g >> (8 - kBits)) << kBits | (b >> (8 - kBits))];
    ++box.count;
    box.r += r, box.g += g, box.b += b;
  }
  // Boxes by count, most first; equal counts in box order, so ties always break alike.
  std::vector<int> order;
  for (int i = 0; i < kBoxes; ++i)
    if (boxes[i].count) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return boxes[x].count > boxes[y].count; });
  if (order.empty()) return {Colour::white(0.2), Colour::white(1), Colour::white(0.8)};

  Palette palette;
  palette.background = boxes[order[0]].mean();
  // The text colours are the most common colours of the picture that read on
  // its background, the second one unlike the first; else plain ones.
  std::optional<Colour> primary, secondary;
  for (int i : order) {
    const Colour c = boxes[i].mean();
    if (contrast(c, palette.background) < kLeastContrast) continue;
    if (!primary) {
      primary = c;
    } else if (distance(c, *primary) > 0.3) {
      secondary = c;
      break;
    }
  }
  palette.primary = primary.value_or(plainText(palette.background));
  if (!secondary) {
    // The primary, a little toward the background, as far as it still reads.
    secondary = palette.primary;
    for (double t : {0.35, 0.25, 0.15}) {
      Colour c = mix(palette.primary, palette.background, t);
      if (contrast(c, palette.background) >= kLeastContrast) {
        secondary = c;
        break;
      }
    }
  }
  palette.secondary = *secondary;
  return palette;
}

}  // namespace vl::app
