#pragma once
// The alpha slider's cursor: its label counts the colour's alpha and always
// sits above the cursor; the dot shows the colour translucent.

#include "kit/PKSliderCursor.h"

namespace vl {

class PKAlphaCursor : public PKSliderCursor {
 public:
  PKAlphaCursor() : PKSliderCursor(false) {}
  std::string_view className() const override { return "PKAlphaCursor"; }
  const Label& alphaLabel() const { return label(); }

 protected:
  double labelFraction(const Colour& color) const override { return color.alpha(); }
};

}  // namespace vl
