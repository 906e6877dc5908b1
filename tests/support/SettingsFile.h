#pragma once
// The pane's settings file under the current device root, read and written
// directly, as the extension (or a test arranging a stored state) would.

#include <string>
#include <vector>

#include "base/PaneConstants.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/PSListController.h"

namespace vl::test {

inline std::string settingsFile() {
  return FileSystem::real(std::string("/User/Library/Preferences/") + kPreferencesIdentifier + ".plist");
}

inline void storeSettings(const Dictionary& values) {
  (void)PlistFile::update(settingsFile(), [&](Dictionary& d) {
    for (const auto& [k, v] : values) d.insert_or_assign(k, v);
  });
}

inline Value storedSetting(const std::string& key) {
  auto file = PlistFile::read(settingsFile());
  return file.ok() ? Value(*file)[key] : Value();  // no file: nothing stored
}

// The ids of the rows a page shows, group rows included, in order.
inline std::vector<std::string> shownIds(PSListController& page) {
  std::vector<std::string> ids;
  for (auto& row : page.specifiers()) ids.push_back(row->identifier());
  return ids;
}

}  // namespace vl::test
