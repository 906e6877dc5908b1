#pragma once
// A modal dialog with a title, a message, buttons and, by style, text fields.
// While shown, the application keeps it alive (so one that nobody else keeps
// still works); a delegate that goes away is forgotten by every dialog.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ui/Motion.h"
#include "host/ui/TextField.h"
#include "host/ui/WeakDelegate.h"

namespace vl {

class AlertView;

enum class AlertViewStyle { Default = 0, SecureTextInput = 1, PlainTextInput = 2, LoginAndPasswordInput = 3 };

class AlertViewDelegate : public WeakDelegate<AlertViewDelegate>::Target {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertView(AlertView& alert, long clickedButtonAtIndex) = 0;
};

class AlertView : public std::enable_shared_from_this<AlertView> {
 public:
  // The cancel button, when given, is button 0; the others follow in order.
  AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
            std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);
  AlertView(const AlertView&) = delete;
  AlertView& operator=(const AlertView&) = delete;

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  const std::vector<std::string>& buttonTitles() const { return buttons_; }
  long cancelButtonIndex() const { return cancelIndex_; }
  long tag() const { return tag_; }
  void setTag(long t) { tag_ = t; }
  AlertViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(AlertViewDelegate* d) { delegate_ = d; }

  AlertViewStyle alertViewStyle() const { return style_; }
  // Makes the style's text fields (one for plain or secure input, two for login).
  void setAlertViewStyle(AlertViewStyle style);
  // None beyond the style's fields.
  TextField* textFieldAtIndex(std::size_t index) const;

  void show();
  bool isVisible() const { return visible_; }
  // The dialog, and the keyboard with it, come onto the screen over this motion from `show`.
  const Motion& appearing() const { return appearing_; }
  // Dismisses without telling the delegate.
  void dismiss();

 private:
  Motion appearing_;
  // A button's own action, reached only by a touch on the button where it is
  // drawn (`DrawnParts`): the delegate hears of it, then the dialog goes away.
  friend class DrawnParts;
  void clickButton(long index);

  std::string title_, message_;
  WeakDelegate<AlertViewDelegate> delegate_;
  std::vector<std::string> buttons_;
  long cancelIndex_ = -1;
  long tag_ = 0;
  AlertViewStyle style_ = AlertViewStyle::Default;
  std::vector<std::unique_ptr<TextField>> fields_;
  bool visible_ = false;
};

}  // namespace vl
