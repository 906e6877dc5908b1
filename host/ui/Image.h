#pragma once
// An immutable bitmap: premultiplied ARGB, 32 bits a pixel (cairo's ARGB32),
// with the scale it was made at. Shared by the views and layers that show it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/ui/Geometry.h"

namespace vl {

// Pixel storage that does not clear itself when it grows: whoever makes an
// image writes every pixel, and clearing megabytes first would double the work.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PixelBuffer = std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>>;

class Image {
 public:
  Image(int pixelWidth, int pixelHeight, double scale, PixelBuffer pixels);

  // Reads a PNG file (a real path); none when it is missing or not a PNG.
  // A name ending in "@2x.png" or "@3x.png" gets that scale.
  static std::shared_ptr<const Image> fromFile(const std::string& path);

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  double scale() const { return scale_; }
  // In points.
  Size size() const { return {width_ / scale_, height_ / scale_}; }
  const PixelBuffer& pixels() const { return pixels_; }
  std::uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  int width_, height_;
  double scale_;
  PixelBuffer pixels_;
};

}  // namespace vl
