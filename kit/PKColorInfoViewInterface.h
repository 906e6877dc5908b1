#pragma once
// What the picker needs of the information view, apart from its implementation, so that
// code which only talks to the part does not pull in the part itself.

#include <optional>

#include "host/ui/Colour.h"

namespace vl {

class Control;

// What the picker relies on.
class PKColorInfoViewInterface {
 public:
  virtual ~PKColorInfoViewInterface() = default;
  virtual std::optional<Colour> color() const = 0;
  virtual void setColor(const Colour& color) = 0;
  // The control the picker listens to, places and adds.
  virtual Control& control() = 0;
};

}  // namespace vl
