#include "host/ui/TextField.h"

#include <set>

namespace vl {

namespace {
// Fields that name a delegate, so a delegate that goes first is forgotten by them.
std::set<TextField*>& liveFields() {
  // Never destroyed: the application, made before it, goes after it at exit
  // and may still hold shown dialogs with fields, each of which leaves this set as it goes.
  static auto* fields = new std::set<TextField*>;
  return *fields;
}
}  // namespace

TextFieldDelegate::~TextFieldDelegate() {
  for (TextField* f : liveFields())
    if (f->delegate() == this) f->setDelegate(nullptr);
}

TextField::TextField(Rect frame) : Control(frame) { liveFields().insert(this); }
TextField::~TextField() { liveFields().erase(this); }

bool TextField::becomeFirstResponder() {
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
