/*
 * Joins strings with separators; an empty list gives an empty string.
 */
#include "host/foundation/Joined.h"

namespace vl {

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += separator;
    s += items[i];
  }
  return s;
}

}  // namespace vl
