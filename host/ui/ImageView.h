#pragma once

#include <memory>
#include <string>
#include <utility>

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
  const std::shared_ptr<const Image>& image() const {
    if (!file_.empty()) image_ = Image::fromFile(std::exchange(file_, {}));
    return image_;
  }
  void setImage(std::shared_ptr<const Image> image) {
    image_ = std::move(image);
    file_.clear();
  }
  // The PNG file at that real path, read when the image is first asked for
  // (to be drawn): a page built and never drawn does not decode it.
  void setImageFile(std::string path) {
    image_.reset();
    file_ = std::move(path);
  }
  ContentMode contentMode() const { return mode_; }
  void setContentMode(ContentMode m) { mode_ = m; }

 private:
  mutable std::shared_ptr<const Image> image_;
  mutable std::string file_;
  ContentMode mode_ = ContentMode::ScaleToFill;
};

}  // namespace vl
