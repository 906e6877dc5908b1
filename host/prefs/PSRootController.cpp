/*
 * Keeps each row's value as one entry in its domain's plist: writing and reading both take "key"
 * and "defaults" from the row, and settingsPath turns the domain into the file's path.
 */
#include "host/prefs/PSRootController.h"

#include "host/foundation/FileSystem.h"
#include "host/prefs/PSSpecifier.h"

namespace vl {

std::string PSRootController::settingsPath(const std::string& domain) {
  // The domain must stay a single file name, since a slash could lead out of the folder. Both
  // callers take the empty result as "no file".
  if (domain.empty() || domain.find('/') != std::string::npos || domain == "." || domain == "..")
    return {};
  return FileSystem::real(kPreferencesFolder + domain + ".plist");
}

void PSRootController::setPreferenceValue(const Value& value, PSSpecifier& specifier) {
  const std::string* key = specifier.propertyForKey("key").asString();
  const std::string* domain = specifier.propertyForKey("defaults").asString();
  if (!key || !domain) return;
  std::string path = settingsPath(*domain);
  if (path.empty()) return;
  (void)PlistFile::setEntry(path, *key, value);  // no value removes the entry
}

Value PSRootController::readPreferenceValue(PSSpecifier& specifier) {
  const std::string* key = specifier.propertyForKey("key").asString();
  const std::string* domain = specifier.propertyForKey("defaults").asString();
  if (key && domain) {
    std::string path = settingsPath(*domain);
    if (!path.empty()) {
      if (std::optional<Value> stored = PlistFile::readEntry(path, *key)) return std::move(*stored);
    }
  }
  // Reached when the row lacks a key or domain, the domain is refused, or nothing is stored. A row
  // without "default" then yields none.
  return specifier.propertyForKey("default");
}

}  // namespace vl
