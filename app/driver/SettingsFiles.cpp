#include "app/driver/SettingsFiles.h"

#include <string_view>

#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/PlistName.h"
#include "host/prefs/PSRootController.h"

namespace vl::app {

SettingsFiles readSettingsFiles() {
  SettingsFiles s;
  for (const std::string& name : FileSystem::contentsOfDirectory(PSRootController::kPreferencesFolder)) {
    std::string_view domain = plistStem(name);
    if (domain.empty()) continue;
    Result<Dictionary> r = PlistFile::read(FileSystem::real(PSRootController::kPreferencesFolder + name));
    if (r.ok()) s[std::string(domain)] = std::move(*r);
  }
  return s;
}

}  // namespace vl::app
