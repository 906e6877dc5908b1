/*
 * Scrolls by moving the bounds origin; every offset change passes through `setContentOffset`,
 * which clamps it.
 */
#include "host/ui/ScrollView.h"

#include <algorithm>

namespace vl {

ScrollView::ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }

void ScrollView::setContentSize(Size size) {
  contentSize_ = size;
  // Setting the same offset again clamps it to the new limit.
  setContentOffset(contentOffset());
}

double ScrollView::maximumOffsetY() const { return std::max(0.0, contentSize_.height - bounds().height()); }

void ScrollView::setContentOffset(Point offset) {
  setBoundsOrigin({0, std::clamp(offset.y, 0.0, maximumOffsetY())});
}

double ScrollView::scrollBy(double dy) {
  double before = contentOffset().y;
  setContentOffset({0, before + dy});
  // At offset 190 with a maximum of 200, a `dy` of 30 returns 10.
  return contentOffset().y - before;
}

void ScrollView::setFrame(Rect frame) {
  View::setFrame(frame);
  setContentOffset(contentOffset());
}

}  // namespace vl
