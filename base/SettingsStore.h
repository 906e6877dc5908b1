#pragma once
// The pane's value path to the settings file, shared by both page bases: each
// read goes to the file anew; each write copies the file's entries, sets the
// row's, writes the whole file atomically and then posts the row's notification.

#include "host/foundation/Value.h"

namespace vl {

class PSSpecifier;

class SettingsStore {
 public:
  static Value read(const PSSpecifier& row);
  static void write(const Value& value, const PSSpecifier& row);
};

}  // namespace vl
