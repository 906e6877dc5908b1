#pragma once
// The ring that marks the picked tile on the colour map: a ring layer and a
// dot layer filled with the colour. On light, weakly saturated colours the
// ring turns dark and translucent (the gray cursor) so it stays visible on
// the pale part of the map. While a drag goes on, ring and dot grow. The
// map moves it by its frame origin and a translation; it takes no touches.

#include <memory>

#include "host/ui/Layer.h"
#include "host/ui/View.h"
#include "kit/PKColorCursorInterface.h"

namespace vl {

class PKColorCursor : public View, public PKColorCursorInterface {
 public:
  static Size cursorSize() { return {28, 28}; }
  static std::unique_ptr<PKColorCursor> colorCursorWithPoint(Point origin);

  // A cursor whose frame starts at `origin`, showing white.
  explicit PKColorCursor(Point origin);
  std::string_view className() const override { return "PKColorCursor"; }

  const Colour& color() const { return _color; }
  // Fills the dot; restyles the ring only when the colour crosses between light and not.
  void setColor(const Colour& color);
  bool editing() const { return _editing; }
  void setEditing(bool editing) override;
  bool isGrayCursor() const { return _grayCursor; }
  void setGrayCursor(bool gray) { _grayCursor = gray; }

  const Layer& backLayer() const { return *_backLayer; }
  const Layer& colorLayer() const { return *_colorLayer; }

 private:
  Layer* _backLayer;
  Layer* _colorLayer;
  Colour _color;
  bool _editing = false;
  bool _grayCursor = false;
};

}  // namespace vl
