/*
 * Converts between RGB and HSB, with hue as a fraction of a full turn split into six sectors, and
 * prints colours in readable form.
 */
#include "host/ui/Colour.h"

#include <algorithm>
#include <cmath>

namespace vl {

Colour Colour::fromHSB(double h, double s, double v, double a) {
  // The hue goes round the circle: 1.25 is a quarter turn, as 0.25 is.
  h = std::isfinite(h) ? h - std::floor(h) : 0;
  s = std::clamp(s, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  if (s == 0) return {v, v, v, a};
  double sector = h * 6;
  // A tiny negative hue can round up to exactly 1 when wrapped, giving sector 6; it is the same as
  // 0.
  if (sector >= 6) sector = 0;
  int i = static_cast<int>(sector);
  double f = sector - i;
  // Hue 0.25 with full saturation and brightness gives sector 1, f 0.5, p 0 and q 0.5, so the
  // result is (0.5, 1, 0).
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}

Colour::HSB Colour::hsb() const {
  double mx = std::max({r_, g_, b_}), mn = std::min({r_, g_, b_});
  double d = mx - mn;
  double h = 0;
  if (d > 0) {
    if (mx == r_)
      h = std::fmod((g_ - b_) / d, 6.0);
    else if (mx == g_)
      h = (b_ - r_) / d + 2;
    else
      h = (r_ - g_) / d + 4;
    h /= 6;
    // Reds that lean to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, which wraps to about
    // 0.917.
    if (h < 0) h += 1;
  }
  // Black has saturation 0 rather than a division by zero; greys keep hue 0.
  return {h, mx > 0 ? d / mx : 0, mx, a_};
}

void PrintTo(const Colour& c, std::ostream* os) {
  *os << "rgba(" << c.red() << ", " << c.green() << ", " << c.blue() << ", " << c.alpha() << ")";
}

void PrintTo(const std::optional<Colour>& c, std::ostream* os) {
  if (c)
    PrintTo(*c, os);
  else
    *os << "(no colour)";
}

}  // namespace vl
