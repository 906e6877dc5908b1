/*
 * User edits share one path: ask the delegate, if set, then change the text, then send
 * ValueChanged, so that listeners read the new text.
 */
#include "host/ui/TextField.h"

namespace vl {

TextField::TextField(Rect frame) : Control(frame) {}

bool TextField::becomeFirstResponder() {
  // Counts only the change to first responder; a repeat call adds nothing.
  if (!firstResponder_) ++keyboardShows_;
  firstResponder_ = true;
  return true;
}

bool TextField::resignFirstResponder() {
  firstResponder_ = false;
  return true;
}

bool TextField::typeText(const std::string& s) {
  if (delegate_ && !delegate_->textField(*this, text_.size(), 0, s)) return false;
  text_ += s;
  sendActionsForControlEvents(ControlEventValueChanged);
  return true;
}

bool TextField::deleteBackward() {
  if (text_.empty()) return false;
  // With "abc" the delegate is asked about location 2, length 1.
  if (delegate_ && !delegate_->textField(*this, text_.size() - 1, 1, "")) return false;
  text_.pop_back();
  sendActionsForControlEvents(ControlEventValueChanged);
  return true;
}

bool TextField::replaceAll(const std::string& s) {
  if (delegate_ && !delegate_->textField(*this, 0, text_.size(), s)) return false;
  text_ = s;
  sendActionsForControlEvents(ControlEventValueChanged);
  return true;
}

}  // namespace vl
