#pragma once
// Sets the opacity of the picked colour. The track runs from the colour
// fully opaque (left) to fully clear (right). A tap or drag sets the alpha
// and reports a value change, and so does setAlphaValue; setColor keeps the
// slider's alpha and reports nothing.

#include "kit/PKAlphaCursor.h"
#include "kit/PKAlphaSliderInterface.h"
#include "kit/PKNumber.h"
#include "kit/PKTrackSlider.h"

namespace vl {

class PKAlphaSlider : public PKTrackSlider, public PKAlphaSliderInterface {
 public:
  PKAlphaSlider();
  explicit PKAlphaSlider(Rect frame);
  explicit PKAlphaSlider(const Coder& coder);
  std::string_view className() const override { return "PKAlphaSlider"; }

  // Stores the alpha and applies it to the colour; the cursor follows at its
  // next placement. Reports a value change.
  void setAlphaValue(double alpha) override;
  PKNumber alphaV() const override { return _alphaV; }
  // The last colour set, at the slider's alpha.
  std::optional<Colour> color() const override { return _color; }
  // Recolours the track and keeps the slider's alpha. No event.
  void setColor(const Colour& color) override;
  Control& control() override { return *this; }

  void update(Point p) override;
  void updateCursor() override;

  const PKAlphaCursor& alphaCursor() const { return *_alphaCursor; }

 private:
  void applyAlpha();

  PKAlphaCursor* _alphaCursor;
  PKNumber _alphaV;
  std::optional<Colour> _color;
};

}  // namespace vl
