#pragma once
// The settings host's standard store: a row's value lives under its "key" in
// the settings file of its "defaults" domain, where the extension reads it.

#include <string>

#include "host/foundation/PlistFile.h"
#include "host/foundation/Value.h"

namespace vl {

class PSSpecifier;

class PSRootController {
 public:
  static constexpr const char* kPreferencesFolder = "/User/Library/Preferences/";

  // Stores the value as given (no negation, no notification).
  static void setPreferenceValue(const Value& value, PSSpecifier& specifier);
  // The stored value, or the row's "default".
  static Value readPreferenceValue(PSSpecifier& specifier);

  // The real path of a domain's settings file; empty for a domain that could
  // name a path outside the preferences folder.
  static std::string settingsPath(const std::string& domain);
};

}  // namespace vl
