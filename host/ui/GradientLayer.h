#pragma once
// A layer filled with a linear gradient between colours spread evenly from
// the start point to the end point, both in the unit square of the layer's
// bounds ((0, 0) top left, (1, 1) bottom right).

#include <vector>

#include "host/ui/Layer.h"

namespace vl {

class GradientLayer : public Layer {
 public:
  using Layer::Layer;
  std::string_view className() const override { return "GradientLayer"; }

  const std::vector<Colour>& colors() const { return colors_; }
  void setColors(std::vector<Colour> colors) {
    colors_ = std::move(colors);
    noteChange("colors");
  }
  Point startPoint() const { return start_; }
  void setStartPoint(Point p) { start_ = p; }
  Point endPoint() const { return end_; }
  void setEndPoint(Point p) { end_ = p; }

 private:
  std::vector<Colour> colors_;
  Point start_{0.5, 0}, end_{0.5, 1};
};

}  // namespace vl
