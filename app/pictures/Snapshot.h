#pragma once
// Pictures of the screen for the host program: the `snapshot` command, the
// script step, and the file names pages get.

#include <ostream>
#include <string>

namespace vl::app {

class Snapshot {
 public:
  // Pictures are PNG files: the name must end in ".png".
  static bool isPictureName(const std::string& path);
  // "OffsetPrefs (OffsetSettingsController)", as pages are listed, -> "OffsetPrefs".
  static std::string pageFileName(const std::string& listedName);

  // Draws the screen as it is now and writes it to `path`. Returns kOk, or
  // kFailure after naming the path and the reason on `err`. When `report`,
  // says what it wrote on `out`.
  static int writeScreen(const std::string& path, std::ostream& out, std::ostream& err, bool report = true);
};

}  // namespace vl::app
