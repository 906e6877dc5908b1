#pragma once
// A rectangle in the view tree. A view owns its subviews; the link to its
// superview is a plain back-pointer.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "host/ui/Colour.h"
#include "host/ui/Geometry.h"
#include "host/ui/Layer.h"
#include "host/ui/LayoutConstraint.h"

namespace vl {

class Coder;
class GestureRecognizer;

enum AutoresizingMask : unsigned {
  AutoresizingNone = 0,
  FlexibleLeftMargin = 1,
  FlexibleWidth = 2,
  FlexibleRightMargin = 4,
  FlexibleTopMargin = 8,
  FlexibleHeight = 16,
  FlexibleBottomMargin = 32,
};

class View {
 public:
  explicit View(Rect frame = {});
  // Restored from an archive: "frame" and "backgroundColor" (arrays of four
  // numbers), "alpha" and "hidden", where present.
  explicit View(const Coder& coder);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  virtual std::string_view className() const { return "View"; }

  Rect frame() const { return frame_; }
  // Subviews follow a size change by their autoresizing masks.
  virtual void setFrame(Rect frame);
  // The view's own rectangle, at its origin: what it fills and clips to.
  Rect bounds() const { return {{0, 0}, frame_.size}; }
  // Where its own coordinates start at the top-left corner: subviews are drawn and
  // found shifted back by it. Zero except in a scrolled scroll view.
  Point boundsOrigin() const { return boundsOrigin_; }
  Point center() const { return {frame_.midX(), frame_.midY()}; }
  // Moves the frame so that its middle is at `c`; the size stays.
  void setCenter(Point c);
  // The backing layer's transform; the frame does not follow it.
  const Transform& transform() const { return layer_.transform(); }
  void setTransform(Transform t) { layer_.setTransform(t); }

  View* superview() const { return superview_; }
  const std::vector<std::unique_ptr<View>>& subviews() const { return subviews_; }
  // Takes ownership and returns the view, typed as given.
  template <class T>
  T* addSubview(std::unique_ptr<T> view) {
    T* raw = view.get();
    adopt(std::unique_ptr<View>(std::move(view)));
    return raw;
  }
  // Detaches this view and hands it back (empty if it had no superview).
  std::unique_ptr<View> removeFromSuperview();
  // The root of the tree this view is in.
  View* rootView();

  // Tint is inherited: a view without its own reports its superview's.
  std::optional<Colour> tintColor() const;
  void setTintColor(std::optional<Colour> c) { tint_ = c; }

  std::optional<Colour> backgroundColor() const { return background_; }
  // Virtual so that a view can refuse or restyle on a colour (a swatch, say).
  virtual void setBackgroundColor(std::optional<Colour> c) { background_ = c; }
  bool hidden() const { return hidden_; }
  void setHidden(bool h) { hidden_ = h; }
  double alpha() const { return alpha_; }
  void setAlpha(double a);
  bool clipsToBounds() const { return clips_; }
  void setClipsToBounds(bool c) { clips_ = c; }
  unsigned autoresizingMask() const { return autoresizing_; }
  void setAutoresizingMask(unsigned m) { autoresizing_ = m; }
  bool userInteractionEnabled() const { return interaction_; }
  void setUserInteractionEnabled(bool e) { interaction_ = e; }
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }

  // The backing layer: corners, border, clipping, transform and extra sublayers.
  // Its frame is not kept: the view's frame is what counts.
  Layer& layer() { return layer_; }
  const Layer& layer() const { return layer_; }

  // Rules that place views. The stand-in keeps them but solves none: a view
  // that has any is expected to leave its frames to them.
  const std::vector<LayoutConstraint>& constraints() const { return constraints_; }
  void addConstraint(LayoutConstraint c) { constraints_.push_back(c); }

  // How a subview is shown now while it moves (a table's rows closing up):
  // displaced and faded. Drawing only; touches find it at its frame.
  struct Presentation {
    Point offset;
    double alpha = 1;
  };
  virtual Presentation presentationOf(const View& subview) const {
    (void)subview;
    return {};
  }
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view (when asked to) and then its subviews.
  void layoutIfNeeded();

  // The size the view's content asks for; kNoIntrinsicMetric where it asks for none.
  static constexpr double kNoIntrinsicMetric = -1;
  virtual Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }
  // The superview lays out again, as its layout may follow that size.
  void invalidateIntrinsicContentSize();

  // The alignment rectangle is what layout lines up: the frame less these insets.
  virtual EdgeInsets alignmentRectInsets() const { return {}; }
  Rect alignmentRectForFrame(const Rect& frame) const { return insetRect(frame, alignmentRectInsets()); }
  Rect frameForAlignmentRect(const Rect& alignment) const;
  // The view whose text baseline layout aligns this view by.
  virtual View* viewForBaselineLayout() { return this; }

  // Views that draw themselves override drawRect, drawing into the current
  // graphics context, and call setNeedsDisplay when what they show changes;
  // displayIfNeeded then draws the whole view into its layer's contents at
  // the screen's scale.
  virtual void drawRect(Rect rect) { (void)rect; }
  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  void displayIfNeeded();

  // Recognisers see the touches that land on this view or its subviews.
  template <class T>
  T* addGestureRecognizer(std::unique_ptr<T> recognizer) {
    T* raw = recognizer.get();
    adoptRecognizer(std::unique_ptr<GestureRecognizer>(std::move(recognizer)));
    return raw;
  }
  const std::vector<std::unique_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // Runs `animations` at once, so every changed property takes its end value
  // now, and notes in the AnimationLog what changed and over how long.
  static void animateWithDuration(double duration, const std::function<void()>& animations);

  // Converts a point in this view's coordinates to `other`'s (same tree).
  Point convertPoint(Point p, const View* other) const;
  // The deepest visible, interactive view under a point in this view's coordinates.
  View* hitTest(Point p);

  // A finger that landed on this view or a subview, in this view's coordinates,
  // for views that follow touches themselves (controls, table cells). The event
  // generator gives the touch to the nearest view, from the one hit upwards, that
  // says it takes touches; a cancelled touch (the table scrolled, a gesture
  // took it) ends with touchCancelled and nothing else.
  virtual bool takesTouches() const { return false; }
  virtual void touchBegan(Point p) { (void)p; }
  virtual void touchMoved(Point p) { (void)p; }
  virtual void touchEnded(Point p) { (void)p; }
  virtual void touchCancelled() {}

 protected:
  void setBoundsOrigin(Point origin) { boundsOrigin_ = origin; }

 private:
  void adopt(std::unique_ptr<View> view);
  void adoptRecognizer(std::unique_ptr<GestureRecognizer> recognizer);
  void resizeSubviews(Size old);

  Rect frame_;
  Point boundsOrigin_;
  Layer layer_;
  View* superview_ = nullptr;
  std::vector<std::unique_ptr<View>> subviews_;
  std::vector<std::unique_ptr<GestureRecognizer>> recognizers_;
  std::vector<LayoutConstraint> constraints_;
  std::optional<Colour> tint_, background_;
  bool hidden_ = false, clips_ = false, interaction_ = true, needsLayout_ = true, needsDisplay_ = false;
  double alpha_ = 1;
  unsigned autoresizing_ = AutoresizingNone;
  int tag_ = 0;
};

}  // namespace vl
