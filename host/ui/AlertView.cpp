#include "host/ui/AlertView.h"

#include "host/ui/Application.h"

namespace vl {

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  if (cancelButtonTitle) {
    cancelIndex_ = 0;
    buttons_.push_back(std::move(*cancelButtonTitle));
  }
  for (auto& b : otherButtonTitles) buttons_.push_back(std::move(b));
}

void AlertView::setAlertViewStyle(AlertViewStyle style) {
  style_ = style;
  // Destroys the old fields even when the style is unchanged, so pointers from textFieldAtIndex()
  // do not outlive this call.
  fields_.clear();
  std::size_t n = style == AlertViewStyle::Default ? 0 : style == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
  for (std::size_t i = 0; i < n; ++i) fields_.push_back(std::make_unique<TextField>(Rect(0, 0, 240, 24)));
}

TextField* AlertView::textFieldAtIndex(std::size_t index) const {
  return index < fields_.size() ? fields_[index].get() : nullptr;
}

void AlertView::show() {
  if (visible_) return;
  visible_ = true;
  appearing_ = Motion::begin(Motion::kDialog);
  Application::shared().alertShown(shared_from_this());
}

void AlertView::clickButton(long index) {
  if (!visible_) return;
  std::shared_ptr<AlertView> self = shared_from_this();  // the delegate may drop its own reference
  if (delegate_) delegate_->alertView(*this, index);
  // Does nothing if the delegate has already dismissed the dialog.
  dismiss();
}

void AlertView::dismiss() {
  if (!visible_) return;
  visible_ = false;
  for (auto& f : fields_) f->resignFirstResponder();
  Application::shared().alertDismissed(this);
}

}  // namespace vl
