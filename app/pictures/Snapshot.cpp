/*
 * Names pictures, writes the current screen to a file, and gives failed writes one common wording.
 * writeScreen renders first and reports only after the write has succeeded.
 */
#include "app/pictures/Snapshot.h"

#include <algorithm>
#include <cctype>

#include "app/driver/ExitCodes.h"
#include "host/foundation/AtomicFile.h"
#include "host/render/ScreenRenderer.h"

namespace vl::app {

bool Snapshot::isPictureName(const std::string& path) {
  // Five is one character plus ".png". The last test also refuses a bare ".png" inside a folder:
  // "out/.png" fails, "out/A.PNG" passes.
  if (path.size() < 5) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == ".png" && path[path.size() - 5] != '/';
}

// Without " (" the whole name is kept. "My Page (X)" gives "My_Page", and an empty name gives
// "page".
std::string Snapshot::pageFileName(const std::string& listedName) {
  std::string name = listedName.substr(0, listedName.find(" ("));
  // Names come from the pane's resource lists: keep them to plain file names.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  return name.empty() ? "page" : name;
}

Status Snapshot::written(const Status& wrote) {
  if (wrote.ok()) return {};
  if (AtomicFile::isNotFlushed(wrote.failure())) return Failure{wrote.failure().path + ": " + wrote.reason()};
  return Failure{"could not write " + wrote.reason()};
}

Status Snapshot::writeScreen(const std::string& path, std::ostream& out, bool report) {
  Canvas picture = ScreenRenderer().render();
  VL_TRY(written(picture.writePng(path)));
  if (report) out << "Wrote " << path << " (" << picture.pixelWidth() << " x " << picture.pixelHeight() << ")\n";
  return {};
}

}  // namespace vl::app
