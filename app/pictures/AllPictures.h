#pragma once
// `snapshot --all`: every page of the pane on every device profile, and a
// contact sheet of them all. The pane reads the device once, when it loads, so
// each profile is drawn by a process of its own (this program, run again with
// that --device).

#include <ostream>
#include <string>
#include <vector>

#include "app/driver/Session.h"

namespace vl::app {

class AllPictures {
 public:
  static constexpr const char* kSheetName = "contact-sheet.png";

  // Every page reachable on the session's device into `folder` (created if
  // need be) as PAGE.png, then the lock screen's and the music app's previews
  // (preview-lock.png, preview-music.png), with a progress line each, and their contact sheet.
  static Status ofDevice(Session& session, const std::string& device, const std::string& folder, std::ostream& out);

  // Every profile into `folder`/DEVICE/, then one sheet of all of them in
  // `folder`. `globalArgs` are the options each run gets besides --device;
  // each run's errors are passed on to `err` as they come.
  static Status ofEveryDevice(const std::vector<std::string>& globalArgs, const std::string& folder, std::ostream& out,
                           std::ostream& err);
};

}  // namespace vl::app
