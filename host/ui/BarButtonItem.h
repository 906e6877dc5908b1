#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vl {

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

// A button in a navigation bar or toolbar: a title or an image, and an action.
class BarButtonItem {
 public:
  using Action = std::function<void()>;
  BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
      : title_(std::move(title)), style_(style), action_(std::move(action)) {}
  // `imagePath` empty when the picture could not be read.
  static BarButtonItem withImage(std::string imagePath, BarButtonItemStyle style, Action action) {
    BarButtonItem item("", style, std::move(action));
    item.imagePath_ = std::move(imagePath);
    return item;
  }

  const std::string& title() const { return title_; }
  const std::string& imagePath() const { return imagePath_; }
  bool hasImage() const { return !imagePath_.empty(); }
  BarButtonItemStyle style() const { return style_; }

 private:
  // The item's action, reached only by a touch on it where the bar is drawn
  // (`DrawnParts`): items have no views of their own.
  friend class DrawnParts;
  void tap() const {
    if (action_) action_();
  }

  std::string title_;
  std::string imagePath_;
  BarButtonItemStyle style_;
  Action action_;
};

}  // namespace vl
