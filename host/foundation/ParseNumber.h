#pragma once
// A number typed by a user or written in a script: the whole text, read in the
// C locale whatever the process locale is, and finite.

#include <optional>
#include <string>

namespace vl {

std::optional<double> parseNumber(const std::string& text);

}  // namespace vl
