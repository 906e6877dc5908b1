#pragma once
// What the brightness and alpha sliders share: a horizontal gradient track
// inside a frame larger than it (the alignment insets leave the taller
// cursor room to draw and be touched), the span the cursor's centre travels,
// and taps and drags that set the value from the finger's x, clamped to
// the ends. Each slider says what the value is and where the cursor goes.
//
// Geometry, for a frame W x H: the track (rendering frame) is
// (20, 10, W - 40, H - 20) with semicircular ends; the cursor travels the
// control frame, the track less 8 points at either end.

#include <memory>
#include <optional>

#include "host/ui/Control.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/GradientLayer.h"
#include "kit/PKSliderCursor.h"

namespace vl {

class Coder;

class PKTrackSlider : public Control {
 public:
  EdgeInsets alignmentRectInsets() const override { return {10, 20, 10, 20}; }
  void layoutSubviews() override;

  void handleTap(GestureRecognizer& recognizer);
  void handlePan(GestureRecognizer& recognizer);
  // Sets the value from the point's x and reports it.
  virtual void update(Point p) = 0;
  // Places the cursor for the value and gives it the colour.
  virtual void updateCursor() = 0;

  Rect controlFrame() const { return _controlFrame; }
  Rect renderingFrame() const { return _renderingFrame; }
  const GradientLayer& sliderLayer() const { return *_sliderLayer; }
  const PKSliderCursor& cursor() const { return *_cursor; }

 protected:
  PKTrackSlider(Rect frame, std::unique_ptr<PKSliderCursor> cursor);
  PKTrackSlider(const Coder& coder, std::unique_ptr<PKSliderCursor> cursor);

  // 1 at the left end of the control frame, 0 at its right end, clamped
  // beyond them. None while the control frame has no length.
  std::optional<double> valueAt(double x) const;
  // Puts the cursor's centre `k` of the way along the control frame, from
  // the left. When k is below 0 (or no number) it stays put: false.
  bool moveCursor(float k);
  GradientLayer& editableSliderLayer() { return *_sliderLayer; }
  PKSliderCursor& editableCursor() { return *_cursor; }

 private:
  void setUp(std::unique_ptr<PKSliderCursor> cursor);

  PKSliderCursor* _cursor = nullptr;
  GradientLayer* _sliderLayer = nullptr;
  Rect _controlFrame;
  Rect _renderingFrame;
};

}  // namespace vl
