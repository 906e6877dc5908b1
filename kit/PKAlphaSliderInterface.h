#pragma once
// What the picker needs of the alpha slider, apart from its implementation, so that
// code which only talks to the part does not pull in the part itself.

#include <optional>

#include "host/ui/Colour.h"
#include "kit/PKNumber.h"

namespace vl {

class Control;

// What the picker relies on.
class PKAlphaSliderInterface {
 public:
  virtual ~PKAlphaSliderInterface() = default;
  virtual void setAlphaValue(double alpha) = 0;
  virtual PKNumber alphaV() const = 0;
  virtual std::optional<Colour> color() const = 0;
  virtual void setColor(const Colour& color) = 0;
  // The control the picker listens to, places and adds.
  virtual Control& control() = 0;
};

}  // namespace vl
