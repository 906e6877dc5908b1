#pragma once
// A view whose content may be taller than itself: the content is moved by its
// offset, which a vertical drag changes. Content stops at its ends; content
// that fits does not move at all.

#include "host/ui/View.h"

namespace vl {

class ScrollView : public View {
 public:
  // How far, in points, a finger moves before it scrolls rather than touches.
  static constexpr double kScrollSlop = 10;

  explicit ScrollView(Rect frame = {});
  std::string_view className() const override { return "ScrollView"; }

  Size contentSize() const { return contentSize_; }
  // The offset is kept within the new size.
  void setContentSize(Size size);
  Point contentOffset() const { return boundsOrigin(); }
  // Kept between the top and the last screenful of content.
  void setContentOffset(Point offset);
  // The largest offset the content allows; zero when it fits.
  double maximumOffsetY() const;
  bool canScroll() const { return maximumOffsetY() > 0; }
  // Moves the content up by `dy` points (down when negative), within its ends.
  // Returns how far it moved.
  double scrollBy(double dy);

  void setFrame(Rect frame) override;

 private:
  Size contentSize_;
};

}  // namespace vl
