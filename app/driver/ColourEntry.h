#pragma once
// Typing a hex code on a colour row's page, as a finger does: open the row's
// page, tap the colour information view, replace the dialog's text, press
// "Enter". Knows the pane only by what the screen shows and by class names.

#include <string>

#include "app/driver/UserActions.h"

namespace vl::app {

class ColourEntry {
 public:
  explicit ColourEntry(UserActions& actions) : actions_(actions) {}

  // Prints the dialogs and the row's swatch once delayed work has run (what
  // was stored and posted is in the actions' report). An invalid code: its
  // alert, then "OK" and "Cancel" are pressed and the result is a failure.
  Status enter(PSListController& page, const std::string& rowId, const std::string& code);

  // The swatch a colour row shows, in a line.
  std::string swatchReport(PSListController& page, PSSpecifier& row);

 private:
  // Opens the row's page and waits for the information view to be laid out on it.
  Result<PSListController*> openColourPage(PSListController& page, PSSpecifier& row);
  Status press(const std::string& title);

  UserActions& actions_;
};

}  // namespace vl::app
