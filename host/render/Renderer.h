#pragma once
// Draws view and layer trees with cairo: every view's background, alpha,
// hidden flag, frame and transform (scale about the centre, then
// translation), clipping, corner radius and border, its layer's contents and
// sublayers, then what the view's kind draws (chosen in Painters), then its
// subviews in order.

#include "host/render/Canvas.h"
#include "host/render/PaintContext.h"
#include "host/render/Painters.h"
#include "host/ui/Layer.h"
#include "host/ui/View.h"

namespace vl {

class Renderer {
 public:
  explicit Renderer(const Painters& painters = Painters::standard()) : painters_(painters) {}

  const Painters& painters() const { return painters_; }

  // What the platform does before it shows a frame: lays out every view of
  // the tree that needs it, then lets views that draw themselves draw.
  static void prepare(View& root);

  // Draws the view at its frame, in its superview's coordinates (the
  // context's current ones).
  void drawView(const View& view, PaintContext& context) const;
  // Draws the layer at its frame, in its superlayer's coordinates.
  void drawLayer(const Layer& layer, PaintContext& context) const;

  // A picture of the view alone, `scale` pixels a point, its frame's origin at
  // the picture's top left. Prepares the tree first.
  Canvas render(View& view, double scale) const;

 private:
  // Origin, transform, opacity and clip for a box of `frame`; returns whether
  // anything of it can show.
  bool enter(const Rect& frame, const Layer& layer, double alpha, bool clips, PaintContext& context) const;
  void leave(double alpha, PaintContext& context) const;
  // The view as its superview shows it now (see View::presentationOf).
  void drawShown(const View& view, const View::Presentation& shown, PaintContext& context) const;
  void drawLayerBody(const Layer& layer, const Rect& bounds, PaintContext& context) const;

  const Painters& painters_;
};

}  // namespace vl
