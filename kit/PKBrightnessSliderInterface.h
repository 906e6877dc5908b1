#pragma once
// What the picker needs of the brightness slider, apart from its implementation, so that
// code which only talks to the part does not pull in the part itself.

#include <optional>

#include "host/ui/Colour.h"
#include "kit/PKNumber.h"

namespace vl {

class Control;

// What the picker relies on.
class PKBrightnessSliderInterface {
 public:
  virtual ~PKBrightnessSliderInterface() = default;
  virtual PKNumber brightness() const = 0;
  virtual std::optional<Colour> color() const = 0;
  virtual void setColor(const Colour& color) = 0;
  // Optional: a slider without a lower limit runs down to 0.
  virtual PKNumber brightnessLowerLimit() const { return std::nullopt; }
  virtual void setBrightnessLowerLimit(PKNumber limit) { (void)limit; }
  // The control the picker listens to, places and adds.
  virtual Control& control() = 0;
};

}  // namespace vl
