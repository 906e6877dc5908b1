#pragma once
// Colours taken from an artwork: a background from its dominant colour, and a
// primary and a secondary text colour that each read on that background with
// a contrast of at least 4.5:1 (the WCAG ratio for body text). The same
// picture always gives the same colours.

#include "host/ui/Colour.h"
#include "host/ui/Image.h"

namespace vl::app {

struct Palette {
  static constexpr double kLeastContrast = 4.5;

  Colour background, primary, secondary;

  // Pixels mostly transparent are left out; a picture with none left gives
  // a dark grey background with white and light grey text.
  static Palette of(const Image& artwork);
};

// Relative luminance and the contrast ratio of two opaque colours, as WCAG defines them.
double luminance(const Colour& c);
double contrast(const Colour& a, const Colour& b);

}  // namespace vl::app
