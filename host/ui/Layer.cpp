/*
 * Stores a layer's animatable properties and moves layers in and out of the tree. The setters
 * store first, then report to the AnimationLog; the tree operations keep the owning vector and
 * `superlayer_` in step.
 */
#include "host/ui/Layer.h"

#include <algorithm>

#include "host/ui/AnimationLog.h"

namespace vl {

void PrintTo(const Transform& t, std::ostream* os) {
  *os << "{scale " << t.sx << ", " << t.sy << ", " << t.sz << "; translate " << t.tx << ", " << t.ty << "}";
}

void Layer::setBackgroundColor(std::optional<Colour> c) {
  background_ = c;
  noteChange("backgroundColor");
}

void Layer::setOpacity(double o) {
  opacity_ = o;
  noteChange("opacity");
}

void Layer::setTransform(Transform t) {
  transform_ = t;
  noteChange("transform");
}

void Layer::noteChange(std::string_view property) const {
  // The last argument is true only for a layer that has a superlayer and is not a backing layer.
  AnimationLog::shared().noteChange(this, property, superlayer_ != nullptr && !backing_);
}

void Layer::adopt(std::unique_ptr<Layer> layer, std::size_t index) {
  if (!layer) return;
  layer->superlayer_ = this;
  // The default index, the largest size_t, is clamped to the end, so `addSublayer` appends.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), std::move(layer));
}

std::unique_ptr<Layer> Layer::removeFromSuperlayer() {
  if (!superlayer_) return nullptr;
  auto& siblings = superlayer_->sublayers_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& l) { return l.get() == this; });
  // Moved out before the erase, which would otherwise destroy this layer.
  std::unique_ptr<Layer> self = std::move(*it);
  siblings.erase(it);
  superlayer_ = nullptr;
  return self;
}

}  // namespace vl
