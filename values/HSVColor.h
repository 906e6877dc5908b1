#pragma once
// A colour as hue, saturation and brightness (the hexcone model), each 0 to
// 1; hue is a fraction of the colour circle (0 red, 1/3 green, 2/3 blue) and
// stays below 1. No alpha: whoever needs opacity keeps it beside the record.
// The way back to a colour is the platform's Colour::fromHSB.

#include "host/ui/Colour.h"

namespace vl {

struct HSVColor {
  double h = 0, s = 0, v = 0;
  bool operator==(const HSVColor&) const = default;
};

// Overwrites `h`, `s` and `v` of `hsv` from the colour's red, green and blue;
// alpha plays no part. Greys (black and white included) get hue 0.
void HSVColorFromUIColor(const Colour& colour, HSVColor& hsv);

void PrintTo(const HSVColor& c, std::ostream* os);

}  // namespace vl
