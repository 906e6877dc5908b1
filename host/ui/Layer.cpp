#include "host/ui/Layer.h"

#include <algorithm>

namespace vl {

void Layer::adopt(std::unique_ptr<Layer> layer) {
  if (!layer) return;
  layer->superlayer_ = this;
  sublayers_.push_back(std::move(layer));
}

std::unique_ptr<Layer> Layer::removeFromSuperlayer() {
  if (!superlayer_) return nullptr;
  auto& siblings = superlayer_->sublayers_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& l) { return l.get() == this; });
  std::unique_ptr<Layer> self = std::move(*it);
  siblings.erase(it);
  superlayer_ = nullptr;
  return self;
}

}  // namespace vl
