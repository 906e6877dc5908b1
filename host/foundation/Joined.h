#pragma once
// Names listed in one line of a message, a separator between each two.

#include <string>
#include <string_view>
#include <vector>

namespace vl {

std::string joined(const std::vector<std::string>& items, std::string_view separator = ", ");

}  // namespace vl
