#pragma once
// A picture and its halvings, each the one before averaged over 2 x 2
// pixels. Drawing one much smaller than it is from the picture itself costs
// a convolution over every source pixel; drawn from the level no smaller
// than wanted, a bilinear pass gives the same look for a small part of it.

#include <memory>
#include <vector>

#include "host/ui/Image.h"

namespace vl::app {

class Mipmap {
 public:
  explicit Mipmap(std::shared_ptr<const Image> image);

  const std::shared_ptr<const Image>& full() const { return levels_.front(); }
  // The smallest level at least `width` x `height` pixels (the picture itself when it is smaller).
  const Image& atLeast(double width, double height) const;

 private:
  std::vector<std::shared_ptr<const Image>> levels_;
};

}  // namespace vl::app
