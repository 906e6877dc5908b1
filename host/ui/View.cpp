/*
 * Keeps the view tree and the geometry that layout, drawing and touches rest on. Parents own
 * children and children point back up, so coordinates and tint are found by walking towards the
 * root, while layout and hit tests go down. A size change moves the children by their masks and
 * marks the view for layout; layoutIfNeeded and displayIfNeeded do marked work later, when called.
 */
#include "host/ui/View.h"

#include <algorithm>
#include <array>

#include "host/foundation/Coder.h"
#include "host/ui/AnimationLog.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/ImageContext.h"

namespace vl {

namespace {
// All or nothing: a wrong count or one non-number gives nullopt, and the caller keeps its default.
std::optional<std::array<double, 4>> fourNumbers(const Value& v) {
  const Array* a = v.asArray();
  if (!a || a->size() != 4) return std::nullopt;
  std::array<double, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!(*a)[i].isNumber()) return std::nullopt;
    out[i] = (*a)[i].doubleValue();
  }
  return out;
}
}  // namespace

View::View(Rect frame) : frame_(frame) { layer_.backing_ = true; }

View::View(const Coder& coder) : View(Rect()) {
  if (auto f = fourNumbers(coder.decode("frame"))) frame_ = {(*f)[0], (*f)[1], (*f)[2], (*f)[3]};
  if (auto c = fourNumbers(coder.decode("backgroundColor"))) background_ = Colour((*c)[0], (*c)[1], (*c)[2], (*c)[3]);
  if (coder.containsValue("alpha")) alpha_ = coder.decode("alpha").doubleValue();
  if (coder.containsValue("hidden")) hidden_ = coder.decode("hidden").boolValue();
}

View::~View() = default;

void View::setCenter(Point c) {
  setFrame({c.x - frame_.width() / 2, c.y - frame_.height() / 2, frame_.width(), frame_.height()});
}

void View::setAlpha(double a) {
  alpha_ = a;
  AnimationLog::shared().noteChange(this, "alpha", false);
}

void View::invalidateIntrinsicContentSize() {
  if (superview_) superview_->setNeedsLayout();
}

// Undoes the insets: with left 2 and right 3, x 10 and width 20 become x 8 and width 25.
Rect View::frameForAlignmentRect(const Rect& alignment) const {
  EdgeInsets e = alignmentRectInsets();
  return {alignment.x() - e.left, alignment.y() - e.top, alignment.width() + e.left + e.right,
          alignment.height() + e.top + e.bottom};
}

void View::displayIfNeeded() {
  if (!needsDisplay_) return;
  // Cleared before drawing, so a setNeedsDisplay made inside drawRect holds for the next pass.
  needsDisplay_ = false;
  if (bounds().isEmpty()) {
    layer_.setContents(nullptr);
    return;
  }
  ImageContext context(frame_.size, false, 0);
  drawRect(bounds());
  layer_.setContents(context.image());
  layer_.setContentsScale(context.scale());
}

void View::animateWithDuration(double duration, const std::function<void()>& animations) {
  AnimationLog::shared().beginBlock(duration);
  if (animations) animations();
  AnimationLog::shared().endBlock();
}

void View::adoptRecognizer(std::unique_ptr<GestureRecognizer> recognizer) {
  if (!recognizer) return;
  recognizer->view_ = this;
  recognizers_.push_back(std::move(recognizer));
}

void View::setFrame(Rect frame) {
  Size old = frame_.size;
  frame_ = frame;
  // A move alone leaves subviews and layout as they are, since children are placed relative to
  // this view.
  if (!(old == frame.size)) {
    resizeSubviews(old);
    needsLayout_ = true;
  }
}

// Say a width of 100 grows by 30 around a child at x 10, width 30, with flexible width and right
// margin. The flexible parts are 30 and 60, so the width gets 30 * 30 / 90 = 10 and the margin the
// other 20: the child ends at x 10, width 40.
void View::resizeSubviews(Size old) {
  double dw = frame_.size.width - old.width, dh = frame_.size.height - old.height;
  for (auto& child : subviews_) {
    unsigned m = child->autoresizing_;
    if (m == AutoresizingNone) continue;
    Rect f = child->frame_;
    auto share = [](double delta, bool a, bool b, bool c, double va, double vb, double vc) {
      // Splits `delta` over the flexible parts in proportion to their sizes.
      double total = (a ? va : 0) + (b ? vb : 0) + (c ? vc : 0);
      int n = a + b + c;
      struct R { double a, b; } r{0, 0};
      if (n == 0) return r;
      // When the flexible parts add up to nothing the change is split evenly, which also avoids
      // dividing by zero.
      auto part = [&](bool on, double v) { return on ? (total > 0 ? delta * v / total : delta / n) : 0; };
      r.a = part(a, va);
      r.b = part(b, vb);
      (void)c;
      return r;
    };
    double right = old.width - f.maxX();
    auto h = share(dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin,
                   f.x(), f.width(), right);
    double bottom = old.height - f.maxY();
    auto v = share(dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin,
                   f.y(), f.height(), bottom);
    child->setFrame({f.x() + h.a, f.y() + v.a, f.width() + h.b, f.height() + v.b});
  }
}

void View::adopt(std::unique_ptr<View> view) {
  if (!view) return;
  if (view->superview_) {
    auto self = view->removeFromSuperview();
    (void)self.release();  // `view` already owns it
  }
  view->superview_ = this;
  subviews_.push_back(std::move(view));
}

std::unique_ptr<View> View::removeFromSuperview() {
  if (!superview_) return nullptr;
  auto& siblings = superview_->subviews_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& v) { return v.get() == this; });
  // Taken out before the slot is erased, or erasing would destroy this view. A caller that drops
  // the result destroys it.
  std::unique_ptr<View> self = std::move(*it);
  siblings.erase(it);
  superview_ = nullptr;
  return self;
}

View* View::rootView() {
  View* v = this;
  while (v->superview_) v = v->superview_;
  return v;
}

std::optional<Colour> View::tintColor() const {
  for (const View* v = this; v; v = v->superview_)
    if (v->tint_) return v->tint_;
  return std::nullopt;
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared first, so a request made during layoutSubviews survives to the next pass. Children
    // are visited even if this view needed nothing.
    needsLayout_ = false;
    layoutSubviews();
  }
  for (auto& child : subviews_) child->layoutIfNeeded();
}

Point View::convertPoint(Point p, const View* other) const {
  // Up to the root from here, then down to `other`.
  for (const View* v = this; v; v = v->superview_) {
    p.x += v->frame_.x() - v->boundsOrigin_.x;
    p.y += v->frame_.y() - v->boundsOrigin_.y;
  }
  // Both walks include the root's own frame, so it cancels out.
  for (const View* v = other; v; v = v->superview_) {
    p.x -= v->frame_.x() - v->boundsOrigin_.x;
    p.y -= v->frame_.y() - v->boundsOrigin_.y;
  }
  return p;
}

View* View::hitTest(Point p) {
  if (hidden_ || !interaction_ || alpha_ <= 0.01) return nullptr;
  // A point outside this view misses its subviews too, even those that stick out.
  if (!Rect(boundsOrigin_, frame_.size).contains(p)) return nullptr;
  // The last subview is asked first, so it wins where subviews overlap.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    View* child = it->get();
    Point o = child->boundsOrigin_;
    // A child at y 50 with a bounds origin of 200 sees y 60 as 60 - 50 + 200 = 210.
    if (View* hit = child->hitTest({p.x - child->frame_.x() + o.x, p.y - child->frame_.y() + o.y})) return hit;
  }
  return this;
}

}  // namespace vl
