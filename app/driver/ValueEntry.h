#pragma once
// Typing a value into a row's entry dialog, as a finger does: tap the row's
// right end, type on the keyboard, press its toolbar's "Negate" or a dialog
// button. Taps and presses are touches (`EventGenerator`) where the screen
// draws what they touch. Knows the pane only through what the screen shows.

#include <string>

#include "app/driver/UserActions.h"
#include "host/ui/BarButtonItem.h"
#include "host/ui/Button.h"
#include "host/ui/TextField.h"

namespace vl::app {

class ValueEntry {
 public:
  explicit ValueEntry(UserActions& actions) : actions_(actions) {}

  // Taps the rightmost points of the row's cell; prints the dialog that came up.
  Status tapEntry(PSListController& page, const std::string& rowId);
  // Types at the end of the frontmost dialog's text field.
  Status type(const std::string& text);
  // Taps "Negate" on the toolbar above the keyboard.
  Status negate();
  // Presses the frontmost dialog's button of that title; prints a dialog that follows.
  Status pressAlertButton(const std::string& title);

  // The whole entry: tap, type, optionally "Negate", "Enter"; then prints what
  // followed: the value shown as delayed work runs, or the error dialog (a
  // failure). What was stored and posted is in the actions' report.
  Status enter(PSListController& page, const std::string& rowId, const std::string& text, bool negate);

 private:
  // The button a tap at the row's right end reaches, or why there is none.
  Result<Button*> entryButton(PSListController& page, const std::string& rowId);
  // Touches the entry button (scrolled into view first when it is not in it).
  // False when the touch landed nowhere (a dialog covers the page).
  bool touchEntry(PSListController& page, Button& button);
  Result<TextField*> frontField();
  const BarButtonItem* negateItem();
  Failure noNegate();

  UserActions& actions_;
};

}  // namespace vl::app
