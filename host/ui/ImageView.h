/*
 * Holds a shared image and the mode for fitting it; both setters just store their value. A new
 * view has no image, so `image()` can return null.
 */
#pragma once

#include <memory>

#include "host/ui/Image.h"
#include "host/ui/View.h"

namespace vl {

// The numbers are explicit and skip 3, so they are not a contiguous range.
enum class ContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Center = 4 };

// Shows an image, scaled by its content mode.
class ImageView : public View {
 public:
  explicit ImageView(Rect frame = {}) : View(frame) {}
  std::string_view className() const override { return "ImageView"; }
  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
  ContentMode contentMode() const { return mode_; }
  void setContentMode(ContentMode m) { mode_ = m; }

 private:
  std::shared_ptr<const Image> image_;
  ContentMode mode_ = ContentMode::ScaleToFill;
};

}  // namespace vl
