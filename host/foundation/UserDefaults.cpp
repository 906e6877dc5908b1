#include "host/foundation/UserDefaults.h"

#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistFile.h"

namespace vl {

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults;
  return defaults;
}

Value UserDefaults::objectForKey(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? Value() : it->second;
}

void UserDefaults::setObject(Value value, std::string_view key) {
  values_.insert_or_assign(std::string(key), std::move(value));
}

bool UserDefaults::synchronize() {
  ++synchronizeCount_;
  if (values_.empty()) return true;  // nothing of the host's own to write
  std::string path = FileSystem::real(std::string("/User/Library/Preferences/") + kHostDomain + ".plist");
  return PlistFile::update(path, [this](Dictionary& d) {
           for (const auto& [k, v] : values_) d.insert_or_assign(k, v);
         }).ok;
}

}  // namespace vl
