#pragma once
// The brightness slider's cursor: its label counts the HSV brightness of the
// colour and sits above the cursor, or below it when the picker also shows
// an alpha slider (which lies above the brightness slider).

#include "kit/PKSliderCursor.h"

namespace vl {

class PKBrightnessCursor : public PKSliderCursor {
 public:
  explicit PKBrightnessCursor(bool layoutForAlpha) : PKSliderCursor(layoutForAlpha) {}
  std::string_view className() const override { return "PKBrightnessCursor"; }
  const Label& brightnessLabel() const { return label(); }

 protected:
  double labelFraction(const Colour& color) const override;
};

}  // namespace vl
