#pragma once
// Pictures of the screen for the host program: the `snapshot` command, the
// script step, and the file names pages get.

#include <ostream>
#include <string>

#include "host/foundation/Result.h"

namespace vl::app {

class Snapshot {
 public:
  // Pictures are PNG files: the name must end in ".png".
  static bool isPictureName(const std::string& path);
  // "OffsetPrefs (OffsetSettingsController)", as pages are listed, -> "OffsetPrefs".
  static std::string pageFileName(const std::string& listedName);

  // A picture's write as the program says a failed one: "could not write
  // PATH: REASON", or "PATH: saved, but not flushed: REASON" when the picture
  // is in place but its folder's flush failed.
  static Status written(const Status& wrote);

  // Draws the screen as it is now and writes it to `path`; a failure names
  // the path and the reason. When `report`, says what it wrote on `out`.
  static Status writeScreen(const std::string& path, std::ostream& out, bool report = true);
};

}  // namespace vl::app
