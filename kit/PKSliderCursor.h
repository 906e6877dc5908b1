#pragma once
// The round cursor of the brightness and alpha sliders: a ring, a dot filled
// with the colour and a small percentage label that shows only while the
// user drags (sliding 10 points into place as it fades in, while ring and
// dot grow). The two kinds differ in what the label counts and where it sits.

#include <optional>

#include "host/ui/Label.h"
#include "host/ui/Layer.h"
#include "host/ui/View.h"

namespace vl {

class PKSliderCursor : public View {
 public:
  static Size cursorSize() { return {28, 28}; }

  const std::optional<Colour>& color() const { return _color; }
  // Fills the dot and sets the label to the colour's percentage. No colour
  // yet: an empty dot and no text.
  void setColor(const Colour& color);
  bool editing() const { return _editing; }
  void setEditing(bool editing);

  const Layer& backLayer() const { return *_backLayer; }
  const Layer& colorLayer() const { return *_colorLayer; }

 protected:
  // `labelBelow`: the label sits under the cursor instead of above it.
  explicit PKSliderCursor(bool labelBelow);
  // What the label counts, as a fraction of 1.
  virtual double labelFraction(const Colour& color) const = 0;
  Label& label() const { return *_label; }

 private:
  Layer* _backLayer;
  Layer* _colorLayer;
  Label* _label;
  bool _editing = false;
  std::optional<Colour> _color;
};

}  // namespace vl
