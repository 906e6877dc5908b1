#pragma once
// Sets the brightness of the picked colour. The track runs from the colour
// at full brightness (left) to the colour at the lower limit (right). A tap
// or drag sets the brightness and reports a value change; setColor takes
// the brightness from the colour and reports nothing.

#include "kit/PKBrightnessCursor.h"
#include "kit/PKBrightnessSliderInterface.h"
#include "kit/PKNumber.h"
#include "kit/PKTrackSlider.h"

namespace vl {

class PKBrightnessSlider : public PKTrackSlider, public PKBrightnessSliderInterface {
 public:
  // `layoutForAlpha`: the picker also shows an alpha slider, so the
  // cursor's label goes below the cursor.
  explicit PKBrightnessSlider(bool layoutForAlpha);
  PKBrightnessSlider(Rect frame, bool wantsAlpha);
  std::string_view className() const override { return "PKBrightnessSlider"; }

  PKNumber brightness() const override { return _brightness; }
  // After the first setColor: the colour's hue and saturation at the current brightness.
  std::optional<Colour> color() const override;
  // Takes the colour's brightness, moves the cursor, recolours the track. No event.
  void setColor(const Colour& color) override;
  PKNumber brightnessLowerLimit() const override { return _brightnessLowerLimit; }
  void setBrightnessLowerLimit(PKNumber limit) override;
  Control& control() override { return *this; }

  void update(Point p) override;
  void updateCursor() override;

  const PKBrightnessCursor& brightnessCursor() const { return *_brightnessCursor; }

 private:
  // The lower limit as the arithmetic uses it: a 32-bit float within 0..1.
  float lowerLimit() const;

  PKBrightnessCursor* _brightnessCursor;
  PKNumber _brightness;
  mutable std::optional<Colour> _color;  // rebuilt from the brightness on reading
  PKNumber _brightnessLowerLimit;
  bool _needsToUpdateColor = false;
};

}  // namespace vl
