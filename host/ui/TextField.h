#pragma once
// A one-line text entry. Typing goes through the delegate, which may refuse a
// change; setting `text` in code does not.

#include <cstddef>
#include <memory>
#include <string>

#include "host/ui/Control.h"
#include "host/ui/WeakDelegate.h"

namespace vl {

class TextField;

enum class KeyboardType { Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3, NumberPad = 4 };

class TextFieldDelegate : public WeakDelegate<TextFieldDelegate>::Target {
 public:
  virtual ~TextFieldDelegate() = default;
  // Whether the characters in [location, location + length) may become `replacement`.
  virtual bool textField(TextField& field, std::size_t location, std::size_t length, const std::string& replacement) {
    (void)field, (void)location, (void)length, (void)replacement;
    return true;
  }
};

class TextField : public Control {
 public:
  explicit TextField(Rect frame = {});
  std::string_view className() const override { return "TextField"; }

  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
  KeyboardType keyboardType() const { return keyboard_; }
  void setKeyboardType(KeyboardType k) { keyboard_ = k; }
  View* inputAccessoryView() const { return accessory_.get(); }
  void setInputAccessoryView(std::unique_ptr<View> v) { accessory_ = std::move(v); }
  TextFieldDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(TextFieldDelegate* d) { delegate_ = d; }

  bool isFirstResponder() const { return firstResponder_; }
  bool becomeFirstResponder();
  bool resignFirstResponder();
  // How many times the keyboard came up (the host shows it with the accessory).
  int keyboardShowCount() const { return keyboardShows_; }

  // A user types `s` at the end of the text; false when the delegate refused.
  bool typeText(const std::string& s);
  // A user deletes the last character.
  bool deleteBackward();
  // A user replaces everything (a paste over a selection).
  bool replaceAll(const std::string& s);

 private:
  std::string text_, placeholder_;
  KeyboardType keyboard_ = KeyboardType::Default;
  std::unique_ptr<View> accessory_;
  WeakDelegate<TextFieldDelegate> delegate_;
  bool firstResponder_ = false;
  int keyboardShows_ = 0;
};

}  // namespace vl
