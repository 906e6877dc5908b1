#pragma once
// What the picker needs of the colour map, apart from its implementation, so that
// code which only talks to the part does not pull in the part itself.

#include <optional>

#include "host/ui/Colour.h"
#include "kit/PKNumber.h"

namespace vl {

class Control;

// What the picker relies on.
class PKColorMapViewInterface {
 public:
  virtual ~PKColorMapViewInterface() = default;
  virtual std::optional<Colour> color() const = 0;
  virtual void setColor(const Colour& color) = 0;
  virtual double brightness() const = 0;
  virtual void setBrightness(double brightness) = 0;
  // Optional: a map without a limit has nothing to set.
  virtual PKNumber saturationUpperLimit() const { return std::nullopt; }
  virtual void setSaturationUpperLimit(PKNumber limit) { (void)limit; }
  // The control the picker listens to, sizes and adds.
  virtual Control& control() = 0;
};

}  // namespace vl
