#pragma once
// The host application's standard user defaults. Pages ask for them to be
// written out (synchronize) after a change; the host keeps them in its own
// settings file.

#include <string>

#include "host/foundation/Value.h"

namespace vl {

class UserDefaults {
 public:
  static UserDefaults& standard();
  static constexpr const char* kHostDomain = "com.velumine.settings-host";

  Value objectForKey(std::string_view key) const;
  void setObject(Value value, std::string_view key);
  // Writes the defaults to "/User/Library/Preferences/<host domain>.plist".
  bool synchronize();
  int synchronizeCount() const { return synchronizeCount_; }

 private:
  Dictionary values_;
  int synchronizeCount_ = 0;
};

}  // namespace vl
