/*
 * Reads the preferences folder into a map keyed by the stem of each file name, skipping names with
 * no stem. A file that is gone by the time it is read counts as absent and is not reported.
 */
#include "app/driver/SettingsFiles.h"

#include <string_view>

#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/PlistName.h"
#include "host/prefs/PSRootController.h"

namespace vl::app {

SettingsFiles readSettingsFiles(std::vector<std::string>* unreadable) {
  SettingsFiles s;
  for (const std::string& name : FileSystem::contentsOfDirectory(PSRootController::kPreferencesFolder)) {
    std::string_view domain = plistStem(name);
    if (domain.empty()) continue;
    const std::string path = FileSystem::real(PSRootController::kPreferencesFolder + name);
    Result<Dictionary> r = PlistFile::read(path);
    // The view owns no text, so the map key is a copy.
    if (r.ok())
      s[std::string(domain)] = std::move(*r);
    else if (unreadable && !PlistFile::isAbsent(r.failure()))
      unreadable->push_back("cannot read " + path + ": " + r.reason());
  }
  return s;
}

}  // namespace vl::app
