/*
 * Looks up archived values; a static empty one keeps the reference for absent keys valid.
 */
#include "host/foundation/Coder.h"

namespace vl {

const Value& Coder::decode(std::string_view key) const {
  static const Value none;
  auto it = values_.find(key);
  return it == values_.end() ? none : it->second;
}

}  // namespace vl
