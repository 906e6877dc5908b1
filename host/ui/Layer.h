#pragma once
// What is drawn: a rectangle with colour, corners, border, an image and
// sublayers. Every view has one (its backing layer, whose frame is the view's);
// other layers are owned by the layer they were added to. Nothing here
// animates: changes show at once.

#include <memory>
#include <optional>
#include <vector>

#include "host/ui/Colour.h"
#include "host/ui/Geometry.h"
#include "host/ui/Image.h"

namespace vl {

// Scale about the layer's centre, then translation; enough for the kit's cursors.
struct Transform {
  double sx = 1, sy = 1, tx = 0, ty = 0;
  static Transform identity() { return {}; }
  static Transform scale(double sx, double sy) { return {sx, sy, 0, 0}; }
  static Transform translation(double tx, double ty) { return {1, 1, tx, ty}; }
  bool isIdentity() const { return sx == 1 && sy == 1 && tx == 0 && ty == 0; }
  bool operator==(const Transform&) const = default;
};

class Layer {
 public:
  explicit Layer(Rect frame = {}) : frame_(frame) {}
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  virtual std::string_view className() const { return "Layer"; }

  Rect frame() const { return frame_; }
  void setFrame(Rect f) { frame_ = f; }
  Rect bounds() const { return {{0, 0}, frame_.size}; }

  std::optional<Colour> backgroundColor() const { return background_; }
  void setBackgroundColor(std::optional<Colour> c) { background_ = c; }
  double opacity() const { return opacity_; }
  void setOpacity(double o) { opacity_ = o; }
  bool hidden() const { return hidden_; }
  void setHidden(bool h) { hidden_ = h; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { cornerRadius_ = r; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { borderWidth_ = w; }
  std::optional<Colour> borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<Colour> c) { borderColor_ = c; }
  bool masksToBounds() const { return masks_; }
  void setMasksToBounds(bool m) { masks_ = m; }
  const Transform& transform() const { return transform_; }
  void setTransform(Transform t) { transform_ = t; }
  const std::shared_ptr<const Image>& contents() const { return contents_; }
  void setContents(std::shared_ptr<const Image> image) { contents_ = std::move(image); }
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double s) { contentsScale_ = s; }

  Layer* superlayer() const { return superlayer_; }
  const std::vector<std::unique_ptr<Layer>>& sublayers() const { return sublayers_; }
  template <class T>
  T* addSublayer(std::unique_ptr<T> layer) {
    T* raw = layer.get();
    adopt(std::unique_ptr<Layer>(std::move(layer)));
    return raw;
  }
  std::unique_ptr<Layer> removeFromSuperlayer();

 private:
  void adopt(std::unique_ptr<Layer> layer);

  Rect frame_;
  std::optional<Colour> background_, borderColor_;
  double opacity_ = 1, cornerRadius_ = 0, borderWidth_ = 0, contentsScale_ = 1;
  bool hidden_ = false, masks_ = false;
  Transform transform_;
  std::shared_ptr<const Image> contents_;
  Layer* superlayer_ = nullptr;
  std::vector<std::unique_ptr<Layer>> sublayers_;
};

}  // namespace vl
