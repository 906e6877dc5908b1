#pragma once
// What a user does on a page, shared by the commands and the script steps:
// change a row through its cell, press a row or the navigation bar's right
// button, and read what the screen shows afterwards.

#include <optional>
#include <ostream>
#include <string>

#include "app/driver/ActionReport.h"
#include "app/driver/ExitCodes.h"
#include "app/driver/Session.h"

namespace vl::app {

class UserActions {
 public:
  // The word `press` takes for the navigation bar's right button. The button is
  // no row, and the host knows it by no name a user would type; users know it
  // by the heart the pane draws on it. So the word is written here, and only here.
  static constexpr const char* kRightBarButtonWord = "heart";

  UserActions(Session& session, std::ostream& out, std::ostream& err)
      : session_(session), out_(&out), err_(err), report_(session) {}

  // Changes a row as a finger would (switch, slider, list choice, text). Runs
  // the row's handler and nothing more: no time passes. The rows that slid go
  // into `report()`; a value the row already reads is reported unchanged, and
  // nothing is touched.
  Status setRow(PSListController& page, const std::string& rowId, const std::string& value);
  // Taps a button or link row, or touches the navigation bar's right button
  // (`kRightBarButtonWord`) where it is drawn;
  // prints what happened (a page opened, a composer or dialog shown, a link opened).
  Status pressRow(PSListController& page, const std::string& rowId);

  // What the screen holds before an action, so what the action brought can be told.
  struct Before {
    std::size_t urls, depth;
    const AlertView* alert;
    const ViewController* presented;
  };
  Before before();
  // Prints what came since `before`: a page opened (when `pages`), a screen
  // presented, links opened, a dialog shown. False when nothing did.
  bool printWhatFollowed(const Before& before, bool pages);

  void printPage(PSListController& page, bool json, bool compact = false);
  // The page as `show --json` prints it, with the frontmost dialog.
  nlohmann::json pageJson(PSListController& page);
  // The frontmost dialog, if one is shown: title, message, buttons, field text.
  void printDialog();
  // The value a row shows now, as `show` prints it; none when the row is not shown.
  std::optional<std::string> shownValue(PSListController& page, const std::string& rowId);
  // Errors go here; steps and commands add their context.
  std::ostream& err() { return err_; }
  std::ostream& out() { return *out_; }
  // Where what follows is printed (a script with --json gathers each step's lines).
  void printTo(std::ostream& out) { out_ = &out; }
  // What was done since it was last said: writes, posts, rows that slid.
  ActionReport& report() { return report_; }
  Session& session() { return session_; }
  // Says which rows the page shows instead.
  Failure noSuchRow(PSListController& page, const std::string& rowId);

 private:
  Failure unsupported(PSSpecifier& row, const char* what);

  Session& session_;
  std::ostream* out_;
  std::ostream& err_;
  ActionReport report_;
};

}  // namespace vl::app
