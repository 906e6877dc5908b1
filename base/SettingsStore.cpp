#include "base/SettingsStore.h"

#include "host/foundation/NotifyCenter.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/PSRootController.h"
#include "host/prefs/PSSpecifier.h"

namespace vl {

namespace {

std::string settingsPath(const PSSpecifier& row) {
  const std::string* domain = row.propertyForKey("defaults").asString();
  return domain ? PSRootController::settingsPath(*domain) : std::string();
}

Value negated(const Value& v) { return Value(v.boolValue() ? 0 : 1); }

}  // namespace

Value SettingsStore::read(const PSSpecifier& row) {
  Value value;
  bool found = false;
  const std::string* key = row.propertyForKey("key").asString();
  std::string path = settingsPath(row);
  if (key && !path.empty()) {
    if (std::optional<Value> stored = PlistFile::readEntry(path, *key)) {
      value = std::move(*stored);
      found = true;
    }
  }
  if (!found) value = row.propertyForKey("default");
  if (row.propertyForKey("negate").boolValue()) value = negated(value);
  return value;
}

void SettingsStore::write(const Value& value, const PSSpecifier& row) {
  const std::string* key = row.propertyForKey("key").asString();
  std::string path = settingsPath(row);
  // A row without a key or domain has nowhere to go; no value would write an
  // empty entry the extension cannot read. Both are left untouched.
  if (key && !path.empty() && !value.isNone()) {
    Value stored = row.propertyForKey("negate").boolValue() ? negated(value) : value;
    (void)PlistFile::setEntry(path, *key, stored);
  }
  // The write's outcome is not the pane's concern: the extension is told either way.
  if (const std::string* name = row.propertyForKey("PostNotification").asString())
    NotifyCenter::darwin().post(*name);
}

}  // namespace vl
