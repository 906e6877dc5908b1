#pragma once
// A keyed archive to restore an object from (what a layout file hands the
// objects it describes). Values are property-list values; what each key
// means is up to the class that reads it.

#include <string_view>

#include "host/foundation/Value.h"

namespace vl {

class Coder {
 public:
  explicit Coder(Dictionary values = {}) : values_(std::move(values)) {}
  bool containsValue(std::string_view key) const { return values_.find(key) != values_.end(); }
  // No value when the key is absent.
  const Value& decode(std::string_view key) const;
  const Dictionary& values() const { return values_; }

 private:
  Dictionary values_;
};

}  // namespace vl
