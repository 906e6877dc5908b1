/*
 * Feeds the cursor's label the brightness part of the colour's HSV form.
 */
#include "kit/PKBrightnessCursor.h"

#include "values/HSVColor.h"

namespace vl {

double PKBrightnessCursor::labelFraction(const Colour& color) const {
  HSVColor hsv;
  HSVColorFromUIColor(color, hsv);
  return hsv.v;
}

}  // namespace vl
