#pragma once
// An immutable bitmap: premultiplied ARGB, 32 bits a pixel (cairo's ARGB32),
// with the scale it was made at. Shared by the views and layers that show it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/Geometry.h"

namespace vl {

class Image {
 public:
  Image(int pixelWidth, int pixelHeight, double scale, std::vector<std::uint32_t> pixels);

  // Reads a PNG file (a real path); none when it is missing or not a PNG.
  // A name ending in "@2x.png" or "@3x.png" gets that scale.
  static std::shared_ptr<const Image> fromFile(const std::string& path);

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  double scale() const { return scale_; }
  // In points.
  Size size() const { return {width_ / scale_, height_ / scale_}; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  std::uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  int width_, height_;
  double scale_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace vl
