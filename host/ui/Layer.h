#pragma once
// What is drawn: a rectangle with colour, corners, border, an image and
// sublayers. Every view has one (its backing layer, whose frame is the view's);
// other layers are owned by the layer they were added to. Changes show at
// once; what the platform would animate is noted in the AnimationLog.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string_view>
#include <optional>
#include <vector>

#include "host/ui/Colour.h"
#include "host/ui/Geometry.h"
#include "host/ui/Image.h"

namespace vl {

// Scale about the layer's centre, then translation; enough for the kit's
// cursors. The depth scale `sz` only completes a 3-D scale; nothing has depth.
struct Transform {
  double sx = 1, sy = 1, tx = 0, ty = 0, sz = 1;
  static Transform identity() { return {}; }
  static Transform scale(double sx, double sy) { return {sx, sy, 0, 0}; }
  static Transform scale(double sx, double sy, double sz) { return {sx, sy, 0, 0, sz}; }
  static Transform translation(double tx, double ty) { return {1, 1, tx, ty}; }
  bool isIdentity() const { return sx == 1 && sy == 1 && tx == 0 && ty == 0 && sz == 1; }
  bool operator==(const Transform&) const = default;
};

void PrintTo(const Transform& t, std::ostream* os);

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
  void setBackgroundColor(std::optional<Colour> c);
  double opacity() const { return opacity_; }
  void setOpacity(double o);
  bool hidden() const { return hidden_; }
  void setHidden(bool h) { hidden_ = h; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { cornerRadius_ = r; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { borderWidth_ = w; }
  std::optional<Colour> borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<Colour> c) { borderColor_ = c; }
  bool masksToBounds() const { return masks_; }
  const Transform& transform() const { return transform_; }
  void setTransform(Transform t);
  const std::shared_ptr<const Image>& contents() const { return contents_; }
  void setContents(std::shared_ptr<const Image> image) { contents_ = std::move(image); }
  void setContentsScale(double s) { contentsScale_ = s; }

  Layer* superlayer() const { return superlayer_; }
  const std::vector<std::unique_ptr<Layer>>& sublayers() const { return sublayers_; }
  template <class T>
  T* addSublayer(std::unique_ptr<T> layer) {
    T* raw = layer.get();
    adopt(std::unique_ptr<Layer>(std::move(layer)));
    return raw;
  }
  // Takes ownership and puts the layer at `index` among the sublayers (at the
  // end when `index` is past it), so that it is drawn below those after it.
  template <class T>
  T* insertSublayer(std::unique_ptr<T> layer, std::size_t index) {
    T* raw = layer.get();
    adopt(std::unique_ptr<Layer>(std::move(layer)), index);
    return raw;
  }
  std::unique_ptr<Layer> removeFromSuperlayer();

 protected:
  // For animatable properties: notes the change in the AnimationLog.
  void noteChange(std::string_view property) const;

 private:
  friend class View;
  void adopt(std::unique_ptr<Layer> layer, std::size_t index = static_cast<std::size_t>(-1));

  Rect frame_;
  std::optional<Colour> background_, borderColor_;
  double opacity_ = 1, cornerRadius_ = 0, borderWidth_ = 0, contentsScale_ = 1;
  bool hidden_ = false, masks_ = false, backing_ = false;
  Transform transform_;
  std::shared_ptr<const Image> contents_;
  Layer* superlayer_ = nullptr;
  std::vector<std::unique_ptr<Layer>> sublayers_;
};

}  // namespace vl
