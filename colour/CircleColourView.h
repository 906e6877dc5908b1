#pragma once
// A round swatch: a circle filled with a colour and ringed with a darker
// shade of it. It stays hidden until it is first given a colour that is not
// clear, and a clear colour later leaves it as it was.

#include "host/ui/View.h"

namespace vl {

class CircleColourView : public View {
 public:
  static constexpr double kCornerRadius = 15.0;  // half the 30-point side
  static constexpr double kBorderWidth = 2.0;

  CircleColourView(Rect frame, const Colour& colour);
  std::string_view className() const override { return "CircleColourView"; }

  // Clear (or no colour) changes nothing; any other colour shows the view with its ring.
  void setBackgroundColor(std::optional<Colour> colour) override;

  // The ring: the colour's hue and saturation, a quarter less bright, opaque.
  static Colour darkerColourForColour(const Colour& colour);
};

}  // namespace vl
