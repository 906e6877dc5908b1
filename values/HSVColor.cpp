/*
 * Finds the hue from the largest component, which picks a third of the circle, and the difference
 * of the other two, which shifts it from there.
 */
#include "values/HSVColor.h"

#include <algorithm>

namespace vl {

void HSVColorFromUIColor(const Colour& colour, HSVColor& hsv) {
  const double r = colour.red(), g = colour.green(), b = colour.blue();
  const double M = std::max({r, g, b}), m = std::min({r, g, b}), C = M - m;
  hsv.v = M;
  hsv.s = M > 0 ? C / M : 0;
  if (!(C > 0)) {
    hsv.h = 0;
  } else if (M == r) {
    // Reds leaning to blue go negative: (1, 0, 0.5) gives -1/12, wrapped to 11/12.
    double h = (g - b) / (6 * C);
    hsv.h = h < 0 ? h + 1 : h;
  } else if (M == g) {
    hsv.h = (b - r) / (6 * C) + 1.0 / 3;
  } else {
    hsv.h = (r - g) / (6 * C) + 2.0 / 3;
  }
}

void PrintTo(const HSVColor& c, std::ostream* os) { *os << "hsv(" << c.h << ", " << c.s << ", " << c.v << ")"; }

}  // namespace vl
